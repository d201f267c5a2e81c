#pragma once
// Room generator/: tvx, the statistics run. It may include config/,
// console/, ansi/ and every room of runtime/; nothing includes it but its
// main and the tests.

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "generator/host_paths.h"
#include "generator/output_table.h"
#include "runtime/process/account_switch.h"

namespace tvx {

enum class RunMode {
  kWrite,  // the run
  kCheck,  // tvx --check: the same steps and failures, saying what it finds, writing nothing
};

// One whole run of the generator, in the current directory: tvx's, with
// the board's paths set up from BBSDIR and its folder open (after the
// switch of account of a run as root), and the files beside the screen
// (output_table.h) where figures names them, from the current folder.
// Ends by returning (status 0) or by throwing Stop or Failure.
void StatisticsRun(Console& console, HostPaths& paths, BoardFolder board,
                   RunMode mode = RunMode::kWrite, const FigureFiles& figures = {});

// For tests: the same from the value of BBSDIR alone, the board's folder
// opened here, nothing beside the screen.
void StatisticsRun(Console& console, std::string_view bbs_dir);

}  // namespace tvx
