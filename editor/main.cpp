// tvxcfg: the full-screen editor of TVX.CFG.
#include <memory>

#include "console/console.h"
#include "console/screen_terminal.h"
#include "editor/configurator.h"
#include "runtime/output/diagnostics.h"
#include "runtime/output/info_arguments.h"
#include "runtime/output/run_reported.h"
#include "runtime/process/account_switch.h"
#include "runtime/process/capabilities.h"
#include "runtime/process/program_start.h"

namespace {

const char kUsage[] = "Usage: tvxcfg [--help | --version]";

// TVX_MAN_DIR must be a string literal, as it is joined to its neighbours when compiled.
const char kHelp[] =
    "Usage: tvxcfg [--help | --version]\n"
    "The full-screen editor of TVX.CFG, the settings of tvx: the screen to write, the\n"
    "template to read and the board's area code. It writes TVX.CFG back at Quit, and\n"
    "only when something changed. It needs a terminal of 80 columns by 24 rows or more.\n"
    "\n"
    "Environment:\n"
    "  TERM           how many colours the terminal shows\n"
    "  COLORTERM      set (truecolor, say): a terminal of many colours, whatever TERM\n"
    "Files:\n"
    "  TVX.CFG        in the current folder (also found as tvx.cfg); never created\n"
    "Exit status: 0 after Quit; 255 after Ctrl-C; 64 an argument it does not know; a\n"
    "failure: 2 TVX.CFG is missing, 5 it is read-only, 100 it is shorter than 30 bytes,\n"
    "101 the disk is full, 150 + n device error n, 203 out of memory, each with the\n"
    "line \"Runtime error NNN at XXXX:XXXX.\"\n"
    "\n"
    "Manual: man tvxcfg (" TVX_MAN_DIR "/tvxcfg.1.gz)\n";

}  // namespace

// Arguments are answered before the program starts up, so help and version touch neither the
// folder nor the terminal.
int main(int argc, char** argv) {
  tvx::SetProgramName("tvxcfg");
  // A status of 0 or more is the exit status; a negative one means that there was nothing to
  // answer and the editor should run.
  if (const int status = tvx::AnswerInfoArguments(argc, argv, "tvxcfg " TVX_VERSION, kHelp, kUsage);
      status >= 0) {
    return status;
  }
  tvx::StartProgram("tvxcfg");
  // Both live outside the two lambdas, because the first fills them and the second cleans up
  // through them. The console refers to the terminal, so it is declared later and destroyed first.
  std::unique_ptr<tvx::ScreenTerminal> terminal;
  std::unique_ptr<tvx::Console> console;
  return tvx::RunReported(
      [&] {
        // Run as root (sudo): first become the account that owns the folder.
        const tvx::BoardFolder here = tvx::OpenBoardFolder("");
        // Comes after the change of account above and before the terminal is opened.
        tvx::SettleCapabilities();
        terminal = tvx::ScreenTerminal::Open();
        console = std::make_unique<tvx::Console>(*terminal);
        console->Open();
        // Nothing is drawn before TVX.CFG has been read.
        tvx::ConfiguratorRun(
            *console, [&] { terminal->Start(); }, here.trust);
      },
      [&] {
        // Either pointer is still null if the work stopped early, for instance while opening the
        // folder. The flush comes before the restore, so that the console's last output goes to
        // the screen it was drawn for.
        if (console && terminal) console->Flush();
        if (terminal) terminal->Restore();
      });
}
