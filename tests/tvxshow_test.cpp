// tvxshow on what it may be given: a screen, a folder, a file it may not
// read, nothing at the name; and where it may write its page and picture.
// It ends with 0 only after showing or writing the screen whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "ansi/terminal_view.h"
#include "tests/support/emulator.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxshow = TVXSHOW_BINARY;

CellMemory Cells(const std::string& bytes) {
  PcScreen screen;
  screen.Feed(bytes);
  return screen.cells();
}

RunResult Tvxshow(const std::vector<std::string>& arguments, long memory_limit = -1) {
  RunOptions options;
  options.arguments = arguments;
  options.memory_limit = memory_limit;
  return RunProgram(kTvxshow, options);
}

const std::string kNotAFile = "tvxshow: to mend: name a screen file, a regular file of its bytes\n";

TEST(Tvxshow, ShowsAScreenOrEndsWith1AndALine) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string screen = "\x1b[1mA\xDB\r\n\x1aSAUCE";
  WriteAll(dir / "SCREEN.ANS", screen);
  WriteAll(dir / "PRIVATE.ANS", "secret");
  ::chmod((dir / "PRIVATE.ANS").c_str(), 0600);
  ::mkdir((dir / "FOLDER").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0644), 0);  // nobody writes it: a read would hang
  struct Case {
    const char* name;
    std::string file;
    int as_user;
    int status;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {"a screen", dir / "SCREEN.ANS", -1, 0, TerminalView(Cells(screen)), ""},
      {"a folder", dir / "FOLDER", -1, 1, "",
       "tvxshow: " + dir / "FOLDER: is a folder\n" + kNotAFile},
      {"a FIFO", dir / "FIFO", -1, 1, "",
       "tvxshow: " + dir / "FIFO: not a regular file\n" + kNotAFile},
      {"a device", "/dev/zero", -1, 1, "", "tvxshow: /dev/zero: not a regular file\n" + kNotAFile},
      {"missing", dir / "NONE.ANS", -1, 1, "",
       "tvxshow: " + dir / "NONE.ANS: No such file or directory\n" +
           "tvxshow: to mend: name a screen that is there, as the folder spells it (ls its "
           "folder)\n"},
      {"not readable by the account", dir / "PRIVATE.ANS", 65534, 1, "",
       "tvxshow: " + dir / "PRIVATE.ANS: Permission denied\n" +
           "tvxshow: to mend: run tvxshow as root, whose it is\n"},
  };
  for (const Case& c : cases) {
    if (c.as_user >= 0 && ::geteuid() != 0) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    RunOptions options;
    options.arguments = {c.file};
    options.as_user = c.as_user;
    const RunResult run = RunProgram(kTvxshow, options);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
}

// An option it does not know, or a wrong count of names, is refused with
// 64 and the usage, as tvx and tvxcfg refuse theirs, before anything is
// read or written.
TEST(Tvxshow, RefusesAWrongCommandLineWith64) {
  TempDir dir;
  WriteAll(dir / "SCREEN.ANS", "A");
  const std::string usage =
      "Usage: tvxshow FILE | tvxshow --html FILE OUT | tvxshow --png FILE OUT | --help | "
      "--version\n";
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      {{"--bogus"}, "tvxshow: unknown argument: --bogus\n"},
      {{"--html", dir / "SCREEN.ANS", "-x"}, "tvxshow: unknown argument: -x\n"},
      {{}, "tvxshow: no screen named\n"},
      {{dir / "SCREEN.ANS", dir / "MORE.ANS"}, "tvxshow: wrong number of names\n"},
      {{"--png", dir / "SCREEN.ANS"}, "tvxshow: wrong number of names\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = Tvxshow(c.arguments);
    EXPECT_EQ(run.status, 64) << c.says;
    EXPECT_EQ(run.output, "") << c.says;
    EXPECT_EQ(run.errors, c.says + usage);
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"SCREEN.ANS"});
}

// A board-drawn screen may hold any escape string: the terminal gets only
// the cells, so a screen with a window title, the clipboard, a device
// report or a private mode shows exactly as the same screen without them.
TEST(Tvxshow, EscapeStringsNeverReachTheTerminal) {
  TempDir dir;
  const struct {
    const char* name;
    std::string hostile;
    std::string plain;
  } cases[] = {
      {"a window title (OSC, ended by BEL)",
       "A\x1b]0;owned\x07"
       "B",
       "AB"},
      {"the clipboard (OSC 52, ended by ST)", "A\x1b]52;c;c2VjcmV0\x1b\\B", "AB"},
      {"DCS, APC, PM and SOS", "A\x1bPq#0\x1b\\B\x1b_x\x1b\\C\x1b^y\x1b\\D\x1bXz\x1b\\E", "ABCDE"},
      {"a device report and private modes", "A\x1b[6nB\x1b[?1049hC\x1b[>cD", "ABCD"},
      {"the scrollback's erasure and a scroll region", "A\x1b[3JB\x1b[2;3rC", "ABC"},
  };
  for (const auto& c : cases) {
    WriteAll(dir / "HOSTILE.ANS", c.hostile);
    WriteAll(dir / "PLAIN.ANS", c.plain);
    const RunResult hostile = Tvxshow({dir / "HOSTILE.ANS"});
    const RunResult plain = Tvxshow({dir / "PLAIN.ANS"});
    EXPECT_EQ(hostile.status, 0) << c.name;
    EXPECT_EQ(hostile.output, plain.output) << c.name;
    EXPECT_EQ(hostile.output.find("owned"), std::string::npos) << c.name;
  }
}

// Memory is that of one screen: a sparse 64 MiB screen of NULs (each a
// blank glyph) is shown, paged and drawn within a limit far below its
// size, and gives what a screenful of them gives.
TEST(Tvxshow, AScreenOfAnySizeCostsTheMemoryOfOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limit";
#endif
  if (ProgramCommand(kTvxshow).size() > 1) GTEST_SKIP() << "an emulator needs more memory";
  TempDir dir;
  WriteAll(dir / "BIG.ANS", "");
  ASSERT_EQ(::truncate((dir / "BIG.ANS").c_str(), 64L << 20), 0);
  WriteAll(dir / "SMALL.ANS", std::string(2 * 80 * 25, '\0'));
  constexpr long kLimit = 16L << 20;
  const RunResult big = Tvxshow({dir / "BIG.ANS"}, kLimit);
  EXPECT_EQ(big.status, 0) << big.errors;
  EXPECT_EQ(big.output, Tvxshow({dir / "SMALL.ANS"}).output);
  const CellMemory screenful = Cells(std::string(2 * 80 * 25, '\0'));
  for (const char* mode : {"--html", "--png"}) {
    const bool png = std::string(mode) == "--png";
    if (png && !CanMakePictures()) continue;
    const RunResult made = Tvxshow({mode, dir / "BIG.ANS", dir / "big.out"}, kLimit);
    EXPECT_EQ(made.status, 0) << mode << ": " << made.errors;
    std::string why;
    EXPECT_EQ(ReadAll(dir / "big.out"),
              png ? PicturePng(screenful, why) : HtmlPage(screenful, "BIG.ANS"))
        << mode;
  }
}

// The page and the picture replace OUT as tvx replaces its files: a new
// file renamed into place (so a web server never reads half of one), the
// old one's mode kept, no temporary file left beside it.
TEST(Tvxshow, ReplacesItsOutputWhole) {
  TempDir dir;
  const std::string screen = "\x1b[1;33mHello\r\n";
  WriteAll(dir / "SCREEN.ANS", screen);
  for (const char* mode : {"--html", "--png"}) {
    const bool png = std::string(mode) == "--png";
    if (png && !CanMakePictures()) continue;
    WriteAll(dir / "OUT", "the old one, longer than nothing");
    ASSERT_EQ(::chmod((dir / "OUT").c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "OUT").c_str(), &before), 0);
    const RunResult run = Tvxshow({mode, dir / "SCREEN.ANS", dir / "OUT"});
    EXPECT_EQ(run.status, 0) << mode << ": " << run.errors;
    std::string why;
    EXPECT_EQ(ReadAll(dir / "OUT"),
              png ? PicturePng(Cells(screen), why) : HtmlPage(Cells(screen), "SCREEN.ANS"))
        << mode;
    struct stat after {};
    ASSERT_EQ(::stat((dir / "OUT").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << mode << ": rewritten in place";
    EXPECT_EQ(after.st_mode & 07777, 0640u) << mode;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"OUT", "SCREEN.ANS"})) << mode;
  }
}

// Where OUT may not be written, nothing is: not through a FIFO (no hang),
// not over the screen itself, not into a folder, not through a link that
// another account planted. Each such run ends with 1 and a line, and
// every file is as it was.
TEST(Tvxshow, WritesNoOutputWhereItMayNot) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string screen = "\x1b[32mscreen\r\n";
  WriteAll(dir / "SCREEN.ANS", screen);
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0644), 0);
  ::mkdir((dir / "FOLDER").c_str(), 0755);
  WriteAll(dir / "PROFILE", "a sysop's own file\n");
  // A sticky folder that every account may write, as /tmp, holding a link
  // that another account made to the sysop's file.
  ::mkdir((dir / "shared").c_str(), 01777);
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  ASSERT_EQ(::symlink((dir / "PROFILE").c_str(), (dir / "shared/page.html").c_str()), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::lchown((dir / "shared/page.html").c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* name;
    std::string out;
    bool needs_root;
  };
  const Case cases[] = {
      {"a FIFO", dir / "FIFO", false},
      {"the screen itself", dir / "SCREEN.ANS", false},
      {"a folder", dir / "FOLDER", false},
      {"a missing folder", dir / "NONE/page.html", false},
      {"another account's link", dir / "shared/page.html", true},
  };
  for (const Case& c : cases) {
    if (c.needs_root && !root) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    for (const char* mode : {"--html", "--png"}) {
      if (std::string(mode) == "--png" && !CanMakePictures()) continue;
      const RunResult run = Tvxshow({mode, dir / "SCREEN.ANS", c.out});
      EXPECT_EQ(run.status, 1) << c.name << " " << mode;
      EXPECT_TRUE(run.errors.starts_with("tvxshow: "))
          << c.name << " " << mode << ": " << run.errors;
      EXPECT_EQ(ReadAll(dir / "SCREEN.ANS"), screen) << c.name;
      EXPECT_EQ(ReadAll(dir / "PROFILE"), "a sysop's own file\n") << c.name;
      EXPECT_EQ(dir.List(),
                (std::vector<std::string>{"FIFO", "FOLDER", "PROFILE", "SCREEN.ANS", "shared"}))
          << c.name;
      EXPECT_EQ(dir.List("FOLDER"), std::vector<std::string>{}) << c.name;
      EXPECT_EQ(dir.List("shared"), std::vector<std::string>{"page.html"}) << c.name;
    }
  }
}

// As root, on a board's screen: tvxshow becomes the owner of the screen's
// folder, as tvx becomes the board's, and shows it; a link of that
// account's to a file of root's it then may not read leads nowhere.
TEST(Tvxshow, AsRootItShowsABoardsScreenAsTheBoardsAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ::mkdir((dir / "SCREENS").c_str(), 0755);
  ::chmod((dir / "SCREENS").c_str(), 0755);  // whatever the umask
  WriteAll(dir / "SCREENS/CALLERS.ANS", "\x1b[1;33mHello\r\n");
  WriteAll(dir / "secret", "root's own\n");
  ASSERT_EQ(::chmod((dir / "secret").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "secret").c_str(), (dir / "SCREENS/SECRET.ANS").c_str()), 0);
  for (const char* name : {"SCREENS", "SCREENS/CALLERS.ANS", "SCREENS/SECRET.ANS"}) {
    ASSERT_EQ(::lchown((dir / name).c_str(), 65534, 65534), 0);
  }
  const RunResult shown = Tvxshow({dir / "SCREENS/CALLERS.ANS"});
  EXPECT_EQ(shown.status, 0) << shown.errors;
  EXPECT_NE(shown.output.find("Hello"), std::string::npos);
  const RunResult secret = Tvxshow({dir / "SCREENS/SECRET.ANS"});
  EXPECT_EQ(secret.status, 1);
  EXPECT_EQ(secret.output.find("root's own"), std::string::npos);
}

// A page or picture in a folder the account may not write: the lines call
// it what it is, and name tvxshow, not the screen and tvx.
TEST(Tvxshow, ARefusalCallsThePageAndThePictureWhatTheyAre) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  WriteAll(dir / "SCREEN.ANS", "\x1b[32mscreen\r\n");
  ASSERT_EQ(::chmod((dir / "SCREEN.ANS").c_str(), 0644), 0);
  ::mkdir((dir / "web").c_str(), 0755);
  ::chmod((dir / "web").c_str(), 0755);  // whatever the umask
  for (const auto& [mode, noun] : {std::pair{"--html", "page"}, std::pair{"--png", "picture"}}) {
    if (std::string(mode) == "--png" && !CanMakePictures()) continue;
    RunOptions options;
    options.arguments = {mode, dir / "SCREEN.ANS", dir / "web/out"};
    options.as_user = 65534;
    const RunResult run = RunProgram(kTvxshow, options);
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_NE(run.errors.find("a new " + std::string(noun) + " is made in its folder"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("screen"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("run tvx "), std::string::npos) << run.errors;
  }
}

}  // namespace
}  // namespace tvx::testing
