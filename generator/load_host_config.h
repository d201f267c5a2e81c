#pragma once
#include <string_view>

#include "console/console.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/process/account_switch.h"

namespace tvx {

// Reads the first record of CONFIG.BBS in the board's folder, opened
// relative to its descriptor. When the file cannot be opened it writes its
// message on the console and stops the run with 255.
HostDirectories LoadHostConfig(Console& console, HostPaths& paths, const BoardFolder& board,
                               const Walker& walker,
                               File::Access access = File::Access::kOpenForWriting);

}  // namespace tvx
