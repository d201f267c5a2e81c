// tvxshow: an ANSI screen in code page 437, such as the one tvx writes, as
// a BBS caller's PC shows it: on a UTF-8 terminal, as a web page or as a
// picture. All three are drawn from the same 80 by 25 cells (ansi/).
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "ansi/read_screen.h"
#include "ansi/terminal_view.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/files/replacement_file.h"
#include "runtime/output/diagnostics.h"
#include "runtime/output/info_arguments.h"
#include "runtime/output/run_reported.h"
#include "runtime/output/write_out.h"
#include "runtime/process/account_switch.h"
#include "runtime/process/capabilities.h"
#include "runtime/process/program_start.h"

namespace {

const char kUsage[] =
    "Usage: tvxshow FILE | tvxshow --html FILE OUT | tvxshow --png FILE OUT | --help | --version";

const char kHelp[] =
    "Usage: tvxshow FILE\n"
    "       tvxshow --html FILE OUT\n"
    "       tvxshow --png FILE OUT\n"
    "       tvxshow [--help | --version]\n"
    "Shows an ANSI screen in code page 437, such as the one tvx writes, as a BBS\n"
    "caller's PC shows it: its 80 by 25 cells drawn on a UTF-8 terminal, or made a\n"
    "web page (--html) or a PNG picture (--png) at OUT, which is replaced whole. A\n"
    "Ctrl-Z ends the screen; a taller one shows its last 25 rows. Exit status: 0, 1\n"
    "when FILE cannot be read or is not a regular file, or OUT cannot be written,\n"
    "64 for a wrong command line.\n"
    "\n"
    "Manual: man tvxshow (" TVX_MAN_DIR "/tvxshow.1.gz)\n";

// The screen at name, opened by the walk and checked as opened, as tvx
// opens its template: a regular file only, never a FIFO or a device
// (opened without blocking).
tvx::File OpenScreen(const tvx::Walker& walker, const std::string& name, std::string& title) {
  tvx::Walked walked = walker.OpenFile(AT_FDCWD, "", name, O_RDONLY);
  title = walked.name;
  const bool there = walked.exists;
  const struct stat st = walked.st;
  try {
    return tvx::File::OpenReadOnly(walked);
  } catch (tvx::Failure& failure) {
    // The cure: a screen that is there, a regular file, or the account
    // that may read it.
    if (!there) {
      failure.Note(tvx::CureText<tvx::Cure::kNameScreenThere>());
    } else if (failure.number() == tvx::Code(tvx::ExitStatus::kAccessDenied) &&
               S_ISREG(st.st_mode)) {
      failure.Note(tvx::CureText<tvx::Cure::kRunViewerAsOwner>(tvx::AccountName(st.st_uid)));
    } else {
      failure.Note(tvx::CureText<tvx::Cure::kNameScreenFile>());
    }
    throw;
  }
}

// bytes at out, by the rules of every file tvx writes, and in its words:
// walked without following another account's link, only a regular file,
// never the screen read, a temporary file beside it renamed into place.
void Replace(const tvx::Walker& walker, const std::string& out, const std::string& bytes,
             tvx::File::Identity screen, const char* role) {
  tvx::Walked walked = walker.OpenFile(AT_FDCWD, "", out, tvx::ReplacementFile::OpenFlags(false));
  if (walked.exists && tvx::File::Identity{walked.st.st_dev, walked.st.st_ino} == screen) {
    tvx::Fail(tvx::ExitStatus::kStopped, "",
              walked.shown + " is the screen itself.  Nothing written.");
  }
  tvx::ReplacementFile file(std::move(walked), std::vector<tvx::File::Identity>{screen},
                            std::string(role));
  file.Begin();
  file.file().WriteAll(bytes.data(), bytes.size());
  file.Commit();
}

int Show(std::string_view mode, const std::string& name, const std::string& out) {
  // Run as root, first become the account that owns the screen's folder,
  // as tvx becomes the board's: a board's screen is then read as its
  // account reads it, and no part another account could steer is taken.
  const size_t slash = name.rfind('/');
  const tvx::BoardFolder board =
      tvx::OpenBoardFolder(slash == std::string::npos ? std::string() : name.substr(0, slash + 1));
  tvx::SettleCapabilities();
  const tvx::Walker walker(board.trust);
  std::string title;
  tvx::File screen_file = OpenScreen(walker, name, title);
  tvx::PcScreen screen;
  tvx::ReadScreen(screen_file, screen);
  const tvx::File::Identity identity = screen_file.identity();
  screen_file.Close();
  if (mode == "--html") {
    Replace(walker, out, tvx::HtmlPage(screen.cells(), title), identity, "page");
  } else if (mode == "--png") {
    std::string why;
    const std::string png = tvx::PicturePng(screen.cells(), why);
    if (png.empty()) tvx::Fail(tvx::ExitStatus::kFileNotFound, out, why);
    Replace(walker, out, png, identity, "picture");
  } else {
    const std::string view = tvx::TerminalView(screen.cells());
    tvx::File(STDOUT_FILENO, "standard output").WriteAll(view.data(), view.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tvx::SetProgramName("tvxshow");
  if (const int status = tvx::AnswerHelpOrVersion(argc, argv, "tvxshow " TVX_VERSION, kHelp);
      status >= 0) {
    return status;
  }
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  const bool to_file = mode == "--png" || mode == "--html";
  // An option it does not know, or a wrong count of names: refused with
  // the usage, before anything is read or written.
  for (int i = to_file ? 2 : 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.size() > 1 && argument[0] == '-') {
      tvx::Diagnose(std::string("unknown argument: ") + argv[i]);
      tvx::WriteOut(STDERR_FILENO, std::string(kUsage) + "\n");
      return tvx::kUsageStatus;
    }
  }
  if (argc != (to_file ? 4 : 2)) {
    tvx::Diagnose(argc < 2 ? "no screen named" : "wrong number of names");
    tvx::WriteOut(STDERR_FILENO, std::string(kUsage) + "\n");
    return tvx::kUsageStatus;
  }
  tvx::StartProgram("tvxshow");
  // Every end through the one report, as tvx's: a failure of any kind,
  // memory exhausted included, is status 1 and its lines on standard error.
  int status = 0;
  const int failed = tvx::RunReported(
      [&] { status = Show(to_file ? mode : "", argv[to_file ? 2 : 1], to_file ? argv[3] : ""); },
      [] {}, tvx::ReportRules{1, false});
  return failed != 0 ? failed : status;
}
