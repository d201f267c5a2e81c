#pragma once
// Opens one of the run's three required inputs (CONFIG.BBS, TVX.CFG,
// USER.LST), or says that it is not found and stops the run with 255: the
// input's own line on the console, then the path tried and why on
// standard error.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"

namespace tvx {

struct InputFile {
  // Where the walk to it ended, or nullopt on a drive that nothing maps.
  std::optional<Walked> walked;
  std::string_view not_found;  // the console line
  // For the line on standard error when walked is nullopt.
  std::string_view directory;
  std::string_view name;
  // Set for a file whose contents choose what the run opens: the walker
  // whose rules it must meet (CONFIG.BBS, TVX.CFG).
  const Walker* steering = nullptr;
  // The last line when the file is missing: what to do (may be empty).
  std::function<std::string()> cure_for_missing = {};
  // tvx --check: asked, not opened for writing (file.h).
  File::Access access = File::Access::kOpenForWriting;
};

// Takes the file the walk opened (with File::OpenFlags(access)).
File OpenInputOrStop(Console& console, InputFile& input);

// Where a folder on path may not be searched by this account: says which,
// whose, and the one command that lets the run through; true then.
bool UnsearchableNotes(const std::string& path, const std::function<void(std::string)>& say);

}  // namespace tvx
