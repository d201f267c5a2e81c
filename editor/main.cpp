// tvxcfg: the full-screen editor of TVX.CFG.
#include <memory>

#include "console/console.h"
#include "console/screen_terminal.h"
#include "editor/configurator.h"
#include "runtime/run_reported.h"
#include "runtime/diagnostics.h"
#include "runtime/signals.h"
#include "runtime/standard_descriptors.h"

int main() {
  tvx::OpenMissingStandardDescriptors();
  tvx::SetProgramName("tvxcfg");
  tvx::InstallBreakHandler();
  tvx::InstallTerminationHandlers();
  tvx::IgnoreWriteSignals();
  std::unique_ptr<tvx::ScreenTerminal> terminal;
  std::unique_ptr<tvx::Console> console;
  return tvx::RunReported(
      [&] {
        terminal = tvx::ScreenTerminal::Open();
        console = std::make_unique<tvx::Console>(*terminal);
        console->Open();
        // Nothing is drawn before TVX.CFG has been read.
        tvx::ConfiguratorRun(*console, [&] { terminal->Start(); });
      },
      [&] {
        if (console && terminal) console->Flush();
        if (terminal) terminal->Restore();
      });
}
