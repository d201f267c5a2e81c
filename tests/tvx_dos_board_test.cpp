// tvx on boards laid out as a DOS emulator keeps them: DOS paths in
// CONFIG.BBS, drives mapped or found from BBSDIR, names in lower or upper
// case. Each case compares the whole drive folder on disk afterwards with
// what it must be: the screen in its place with its content, and nothing
// else changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/board.h"
#include "tests/support/emulator.h"
#include "tests/support/tree_snapshot.h"
#include "tools/board_records.h"

namespace tvx::testing {
namespace {

const std::string kTvx = TVX_BINARY;
const std::string kMakeBoard = MAKE_BOARD_BINARY;
// What make_board's board of 12 users with seed 3 holds, as it says (its
// census file), and the screen its default template then gives: literals,
// so that a fault in the census or the percentages shows here too.
constexpr char kCensus[] = "local 2 distant 8 total 10\n";
constexpr char kScreen[] = "\x1b[0;1;37mUsers: 10  local 2 (20%)  long distance 8 (80%)\x1b[0m\r\n";

std::string Expected(const std::string& drive) {
  EXPECT_EQ(ReadAll(drive + "census"), kCensus);
  return kScreen;
}

struct Layout {
  std::string drive;          // drive C:'s folder, with its closing slash
  std::string bbs;            // the board's folder, where tvx runs
  std::string data, screens;  // below bbs, as the emulator named them
};

Layout MakeBoard(const TempDir& dir, const char* emulator) {
  const std::string drive = dir / "drive_c/";
  const std::string command = ShellCommand(kMakeBoard) + " " + drive +
                              " --users 12 --seed 3 --emulator " + emulator + " > " +
                              dir / "drive_c/census";
  ::mkdir(drive.c_str(), 0755);
  EXPECT_EQ(std::system(command.c_str()), 0);
  const bool lower = std::string(emulator) == "lower";
  return {drive, drive + (lower ? "bbs/" : "BBS/"), lower ? "data/" : "DATA/",
          lower ? "screens/" : "SCREENS/"};
}

struct Case {
  const char* name;
  const char* emulator;
  // Changes the board and the options; returns the screen's path below the
  // drive folder, or "" when no screen is to be written.
  std::function<std::string(Layout&, RunOptions&)> setup;
  int status;
  std::string says = "";  // on standard output or error
};

void SetHostDirs(const Layout& l, const std::string& data, const std::string& screens) {
  const std::string config = Exists(l.bbs + "config.bbs") ? "config.bbs" : "CONFIG.BBS";
  WriteAll(l.bbs + config, records::HostConfigBytes(data, screens));
}

std::string Below(const Layout& l, const std::string& path) { return path.substr(l.drive.size()); }

const Case kCases[] = {
    {"lower-case files, drive found from BBSDIR", "lower",
     [](Layout& l, RunOptions&) { return Below(l, l.bbs + l.screens + "TVX.ANS"); }, 0},
    {"upper-case files, drive found from BBSDIR", "upper",
     [](Layout& l, RunOptions&) { return Below(l, l.bbs + l.screens + "TVX.ANS"); }, 0},
    {"mixed-case names in CONFIG.BBS", "lower",
     [](Layout& l, RunOptions&) {
       SetHostDirs(l, "c:\\Bbs\\Data\\", "C:\\bbs\\Screens\\");
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0},
    {"a mapped drive, with its closing slash", "upper",
     [](Layout& l, RunOptions& o) {
       o.environment["BBSDIR"] = "C:\\BBS\\";
       o.environment["TVX_DRIVE_C"] = l.drive;
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0},
    {"a mapped drive, without its closing slash", "lower",
     [](Layout& l, RunOptions& o) {
       o.environment["TVX_DRIVE_C"] = l.drive.substr(0, l.drive.size() - 1);
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0},
    {"BBSDIR a DOS path on an unmapped drive", "upper",
     [](Layout&, RunOptions& o) {
       o.environment["BBSDIR"] = "C:\\BBS\\";
       return std::string();
     },
     255, "Drive C: is not mapped: set TVX_DRIVE_C to its folder."},
    {"an existing lower-case screen keeps its name", "lower",
     [](Layout& l, RunOptions&) {
       WriteAll(l.bbs + l.screens + "tvx.ans", "previous");
       return Below(l, l.bbs + l.screens + "tvx.ans");
     },
     0},
    {"a folder on another, unmapped drive", "upper",
     [](Layout& l, RunOptions&) {
       SetHostDirs(l, "D:\\DATA\\", "C:\\BBS\\SCREENS\\");
       return std::string();
     },
     255, "Drive D: is not mapped: set TVX_DRIVE_D to its folder."},
    {"a variable that names a missing folder", "upper",
     [](Layout& l, RunOptions& o) {
       o.environment["TVX_DRIVE_C"] = l.drive + "nowhere/";
       return std::string();
     },
     255, "which does not exist"},
    {"a variable that names a file", "upper",
     [](Layout& l, RunOptions& o) {
       WriteAll(l.drive + "C.IMG", "a disk image");
       o.environment["TVX_DRIVE_C"] = l.drive + "C.IMG";
       return std::string();
     },
     255, "C.IMG, which is not a folder."},
    {"an empty TVX_DRIVE_ variable", "upper",
     [](Layout&, RunOptions& o) {
       o.environment["TVX_DRIVE_C"] = "";
       return std::string();
     },
     255, "TVX_DRIVE_C is empty"},
    {"a DOS path of 255 characters", "upper",
     [](Layout& l, RunOptions&) {
       std::string data = "C:\\BBS\\";
       while (data.size() < 255) data += "X";
       SetHostDirs(l, data.substr(0, 255), "C:\\BBS\\SCREENS\\");
       return std::string();
     },
     255, "USER.LST is not found."},
    {"a folder with user.lst and User.Lst but no USER.LST: the lower case, with a warning", "upper",
     [](Layout& l, RunOptions&) {
       ::rename((l.bbs + l.data + "USER.LST").c_str(), (l.bbs + l.data + "user.lst").c_str());
       WriteAll(l.bbs + l.data + "User.Lst", "not the user list");
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0, "2 files named USER.LST but for letter case; using user.lst"},
    {"the same-file guard on the names found: a screen named USER.LST is user.lst", "lower",
     [](Layout& l, RunOptions&) {
       SetHostDirs(l, "C:\\BBS\\DATA\\", "C:\\BBS\\DATA\\");
       const std::string cfg = l.bbs + "tvx.cfg";
       WriteAll(cfg, records::ConfigBytes("USER.LST", "TVXFRAME.ANS", "609"));
       return std::string();
     },
     255, "user.lst is USER.LST itself.  Nothing written."},
    // tvx runs in C:\BBS, so that is drive C:'s current folder.
    {"relative folders from the current folder", "upper",
     [](Layout& l, RunOptions& o) {
       o.environment["TVX_DRIVE_C"] = l.drive;
       SetHostDirs(l, "DATA\\", "..\\BBS\\SCREENS\\");
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0},
    {"a folder from drive C:'s current folder, and .. no higher than its root", "lower",
     [](Layout& l, RunOptions& o) {
       o.environment["TVX_DRIVE_C"] = l.drive;
       SetHostDirs(l, "C:..\\..\\..\\BBS\\DATA\\", "C:SCREENS\\");
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0},
    {"relative folders, the drive found from BBSDIR", "upper",
     [](Layout& l, RunOptions&) {
       // The data folder's DOS path finds C:; the screens then start from C:\BBS.
       SetHostDirs(l, "C:\\BBS\\DATA\\", "..\\BBS\\SCREENS\\");
       return Below(l, l.bbs + l.screens + "TVX.ANS");
     },
     0},
    {"the screen folder on an unmapped drive", "upper",
     [](Layout& l, RunOptions&) {
       SetHostDirs(l, "C:\\BBS\\DATA\\", "E:\\SCREENS\\");
       return std::string();
     },
     3, "Drive E: is not mapped: set TVX_DRIVE_E to its folder."},
};

TEST(TvxOnDosBoards, EachRunsOrEndsAsDocumentedAndChangesOnlyTheScreen) {
  for (const Case& c : kCases) {
    TempDir dir;
    Layout layout = MakeBoard(dir, c.emulator);
    RunOptions options;
    options.directory = layout.bbs;
    options.environment["BBSDIR"] = layout.bbs;
    options.environment["TERM"] = "dumb";
    const std::string screen = c.setup(layout, options);
    TreeSnapshot expected = Snapshot(layout.drive);
    if (!screen.empty()) {
      // A screen that was there keeps its mode; a new one gets 0644 under
      // the run's umask (022).
      TreeEntry& entry = expected[screen];
      const mode_t mode = entry.kind == 'f' ? entry.mode : 0644;
      entry = {'f', Expected(layout.drive), "", mode, ::geteuid(), ::getegid(), 1, {}};
    }
    const RunResult run = RunProgram(kTvx, options);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output << run.errors;
    EXPECT_EQ(Differences(expected, Snapshot(layout.drive)), "") << c.name;
    if (!c.says.empty()) {
      EXPECT_NE((run.output + run.errors).find(c.says), std::string::npos)
          << c.name << ": " << run.output << run.errors;
    }
  }
}

// A board whose percentages are exact halves (1 of 8 users local): 12.5
// and 87.5 round as the board's 40-bit reals round them, to 13 and 88.
TEST(TvxOnDosBoards, ExactHalvesRoundAsTheBoardsRealsRoundThem) {
  TempDir dir;
  const std::string drive = dir / "drive_c/";
  ::mkdir(drive.c_str(), 0755);
  const std::string command = ShellCommand(kMakeBoard) + " " + drive +
                              " --users 12 --seed 25 --emulator upper > " + dir / "census";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(dir / "census"), "local 1 distant 7 total 8\n");
  RunOptions options;
  options.directory = drive + "BBS";
  options.environment["BBSDIR"] = drive + "BBS/";
  options.environment["TVX_DRIVE_C"] = drive;
  options.environment["TERM"] = "dumb";
  EXPECT_EQ(RunProgram(kTvx, options).status, 0);
  EXPECT_EQ(ReadAll(drive + "BBS/SCREENS/TVX.ANS"),
            "\x1b[0;1;37mUsers: 8  local 1 (13%)  long distance 7 (88%)\x1b[0m\r\n");
}

}  // namespace
}  // namespace tvx::testing
