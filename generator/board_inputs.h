#pragma once
// The files a run reads before it writes anything, opened with their
// messages and cures: TVX.CFG in the current folder, USER.LST in the data
// folder, and the cure for a missing screen folder or template. Each
// failure's cure is here, beside the failure it mends.
#include <optional>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "console/console.h"
#include "generator/check_report.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"

namespace tvx {

// TVX.CFG as the run read it, and which file it was.
struct LoadedConfig {
  ConfigRecord record;
  File::Identity identity;
};

// TVX.CFG from the current folder, its record read and shown; a missing
// one gets its message and the cure, for a unit's run or a sysop's.
LoadedConfig LoadConfig(Console& console, const Walker& walker, CheckReport& report);

// USER.LST in the data folder CONFIG.BBS names, open; a missing one gets
// its message and the cure.
File OpenUserList(Console& console, HostPaths& paths, const Walker& walker,
                  const HostDirectories& dirs, CheckReport& report);

// The last line after a missing screen folder (3) or template (2).
std::string ScreenFolderCure(HostPaths& paths, const HostDirectories& dirs,
                             std::string_view template_name, int status);

// step, with cure's line last after a failure of status 2 or 3.
template <typename Step, typename Cure>
void WithCure(Step step, Cure cure) {
  try {
    step();
  } catch (Failure& failure) {
    const int n = failure.number();
    if (n == Code(ExitStatus::kFileNotFound) || n == Code(ExitStatus::kPathNotFound)) {
      if (const std::string line = cure(n); !line.empty()) failure.Note(line);
    }
    throw;
  }
}

}  // namespace tvx
