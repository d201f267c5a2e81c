#pragma once
#include <string_view>

#include "console/console.h"
#include "generator/host_paths.h"

namespace tvx {

// One whole run of the generator, in the current directory, with the value
// of BBSDIR. Ends by returning (status 0) or by throwing Stop or Failure.
void StatisticsRun(Console& console, std::string_view bbs_dir);
// The same with the board's paths already set up from BBSDIR.
void StatisticsRun(Console& console, HostPaths& paths);

}  // namespace tvx
