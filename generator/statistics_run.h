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

// One whole run of the generator, in the current directory, with the value
// of BBSDIR. Ends by returning (status 0) or by throwing Stop or Failure.
void StatisticsRun(Console& console, std::string_view bbs_dir);
enum class RunMode {
  kWrite,  // the run
  kCheck,  // tvx --check: the same steps and failures, saying what it finds, writing nothing
};

// The same with the board's paths set up from BBSDIR and its folder open
// (after the switch of account of a run as root), and the files beside the
// screen (output_table.h) where figures names them, from the current folder.
void StatisticsRun(Console& console, HostPaths& paths, BoardFolder board,
                   RunMode mode = RunMode::kWrite, const FigureFiles& figures = {});

}  // namespace tvx
