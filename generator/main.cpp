// tvx: counts the board's local and long-distance users and writes the
// statistics screen from its template.
#include <cstdlib>

#include "console/console.h"
#include "console/line_terminal.h"
#include "generator/statistics_run.h"
#include "runtime/run_reported.h"
#include "runtime/diagnostics.h"
#include "runtime/signals.h"
#include "runtime/standard_descriptors.h"

int main() {
  tvx::OpenMissingStandardDescriptors();
  tvx::SetProgramName("tvx");
  tvx::InstallBreakHandler();
  tvx::InstallTerminationHandlers();
  tvx::IgnoreWriteSignals();
  tvx::LineTerminal terminal = tvx::LineTerminal::ForProcess();
  tvx::Console console(terminal);
  console.Open();
  const char* bbs_dir = std::getenv("BBSDIR");
  return tvx::RunReported([&] { tvx::StatisticsRun(console, bbs_dir ? bbs_dir : ""); },
                          [&] { console.Flush(); });
}
