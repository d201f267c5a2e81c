#pragma once
#include <string_view>

#include "console/console.h"
#include "generator/host_files.h"

namespace tvx {

// Reads the first record of bbs_dir + "CONFIG.BBS". When the file cannot be
// opened it writes its message on the console and stops the run with 255.
HostDirectories LoadHostConfig(Console& console, std::string_view bbs_dir);

}  // namespace tvx
