// tvx: counts the board's local and long-distance users and writes the
// statistics screen from its template.
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/line_terminal.h"
#include "generator/load_host_config.h"
#include "generator/statistics_run.h"
#include "runtime/failure/failure.h"
#include "runtime/output/diagnostics.h"
#include "runtime/output/info_arguments.h"
#include "runtime/output/run_reported.h"
#include "runtime/output/write_out.h"
#include "runtime/process/account_switch.h"
#include "runtime/process/capabilities.h"
#include "runtime/process/environment.h"
#include "runtime/process/program_start.h"

namespace {

const char kUsage[] = "Usage: tvx [-q | --quiet] [--check] | --help | --version";

const char kHelp[] =
    "Usage: tvx [-q | --quiet] [--check] | --help | --version\n"
    "Counts the board's users as local or long-distance callers by area code and writes\n"
    "the statistics screen from its template, replacing |LP |DP |LC |LD |TU.\n"
    "\n"
    "  --check        do all a run does but write: say the account, each path found and\n"
    "                 how, the settings, the census and how the screen would be\n"
    "                 replaced; create, remove and change nothing; end as a run would\n"
    "  -q, --quiet    say nothing after a success; after a failure, every line as\n"
    "                 without it (for cron, which mails what a job prints)\n"
    "\n"
    "Environment:\n"
    "  BBSDIR         the folder of the board's CONFIG.BBS, with its closing slash\n"
    "  TVX_DRIVE_C    the Linux folder of a DOS drive named in CONFIG.BBS (any letter)\n"
    "  NO_COLOR       no colour in the progress lines\n"
    "  TERM           TERM=dumb: no colour either\n"
    "  TVX_JSON       a file for the figures in JSON, replaced after the screen\n"
    "  TVX_HISTORY    a CSV file that each run appends a line of figures to\n"
    "  TVX_PAGE       a web page of the new screen, as a caller's PC shows it\n"
    "  TVX_PICTURE    a PNG picture of it\n"
    "  TVX_CHART      an SVG chart of the history (TVX_HISTORY) for the web\n"
    "  TVX_CHART_SCREEN  an ANSI screen of the history's chart for callers\n"
    "  INVOCATION_ID  set by systemd in a unit: the cures then name its settings file\n"
    "Files:\n"
    "  TVX.CFG        the settings, in the current folder (edit them with tvxcfg)\n"
    "  CONFIG.BBS     the board's, for its data and screen folders\n"
    "  USER.LST       in the data folder: the users counted\n"
    "  the template and the screen, in the screen folder, as TVX.CFG names them\n"
    "Exit status: 0 the screen was written; 255 an input is missing, the screen would\n"
    "overwrite an input, or Ctrl-C; 64 an argument it does not know, or a chart without\n"
    "TVX_HISTORY; a failure: 2 no template, 3 no folder, 4 too many open files, 5 access\n"
    "denied, 100 a short record, 101 disk full, 150 + n device error n, 203 out of\n"
    "memory, each with the line\n"
    "\"Runtime error NNN at XXXX:XXXX.\"\n"
    "\n"
    "Manual: man tvx (" TVX_MAN_DIR "/tvx.1.gz)\n";

// The options that are tvx's own, taken out of argv; the rest stays, for
// the common command line.
struct Options {
  tvx::RunMode mode = tvx::RunMode::kWrite;
  bool quiet = false;
  std::vector<char*> rest;
};

// Splits the command line in two: tvx's own options end up in mode and quiet, everything else in
// rest, in its old order. For "tvx -q --version", quiet is set and rest holds "tvx", "--version"
// and a closing null. An argument that is not known here is not refused; it is left for
// AnswerInfoArguments to judge. Repeating an option changes nothing.
Options TakeOwnOptions(int argc, char** argv) {
  Options options;
  for (int i = 0; i < argc; ++i) {
    // The program's own name is compared as an empty string, so it always reaches rest as its
    // first entry, even if it were called "--check".
    const std::string_view argument = i > 0 ? argv[i] : "";
    if (argument == "--check") {
      options.mode = tvx::RunMode::kCheck;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else {
      options.rest.push_back(argv[i]);
    }
  }
  // Closes the list with a null, as argv itself ends, so the count handed on is one less than the
  // vector's size.
  options.rest.push_back(nullptr);
  return options;
}

// Run as root: first become the account that owns the board. A board
// folder that fails still gets the banner first, as the run's own lines do.
tvx::BoardFolder OpenBoardAfterBanner(tvx::Console& console, tvx::HostPaths& paths) {
  // The banner is written here only when opening the folder fails; the failure then goes on
  // unchanged to RunReported, with its number and notes.
  try {
    return tvx::OpenBoardFolder(paths.BbsFolder());
  } catch (const tvx::Failure&) {
    console.SetTextColor(15);
    console.WriteLine(tvx::kBanner);
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  tvx::SetProgramName("tvx");
  Options options = TakeOwnOptions(argc, argv);
  // A status of zero or more means the arguments were answered and is the exit status; a negative
  // one lets the run go on. This comes before the console is opened and before the environment is
  // looked at, so --help works whatever the settings are.
  if (const int status =
          tvx::AnswerInfoArguments(static_cast<int>(options.rest.size()) - 1, options.rest.data(),
                                   "tvx " TVX_VERSION, kHelp, kUsage);
      status >= 0) {
    return status;
  }
  tvx::StartProgram("tvx");
  // Held before the console is opened, so that under -q the console's first output is already
  // covered.
  if (options.quiet) tvx::HoldOutput();
  tvx::LineTerminal terminal = tvx::LineTerminal::ForProcess();
  tvx::Console console(terminal);
  console.Open();
  // Null when the variable is not set; both uses below turn that into an empty string, since
  // neither a string_view nor a std::string may be built from null.
  const char* bbs_dir = std::getenv(tvx::kBbsDirVariable);
  // The first function is the whole run and the second flushes the console. Failure and Stop leave
  // the run as exceptions, so code in it that must end early throws rather than returns, and
  // RunReported's result becomes the exit status.
  return tvx::RunReported(
      [&] {
        // Settings that cannot go together, before anything is read.
        if (const std::string problem = tvx::FigureFilesProblem(tvx::FigureFilesFromEnvironment());
            !problem.empty()) {
          // For example TVX_CHART without TVX_HISTORY: the run ends with 64 before the board's
          // folder is opened.
          tvx::Diagnose(problem);
          throw tvx::Stop(tvx::ExitStatus::kUsage);
        }
        // Has to come before HostPaths takes the value, or a path with another setting joined to
        // it would be looked up as a folder.
        tvx::RefuseJoinedBbsDir(console, bbs_dir ? bbs_dir : "");
        tvx::HostPaths paths(bbs_dir ? bbs_dir : "");
        tvx::BoardFolder board = OpenBoardAfterBanner(console, paths);
        // Keep no capability a parent handed over.
        tvx::SettleCapabilities();
        // Taken from the environment anew, since the check above kept only its message.
        const tvx::FigureFiles figures = tvx::FigureFilesFromEnvironment();
        // The board is moved into the run, so nothing after this line may use it.
        tvx::StatisticsRun(console, paths, std::move(board), options.mode, figures);
      },
      [&] { console.Flush(); });
}
