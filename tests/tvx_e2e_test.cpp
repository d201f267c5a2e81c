// End-to-end runs of the built tvx on small boards in temporary folders.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "tests/support/board.h"
#include "tests/support/emulator.h"
#include "tests/support/tree_snapshot.h"

namespace tvx::testing {
namespace {

// Runs the built binary on a temporary board and checks what it leaves behind: the exit status,
// the two output streams and the files on disk. A test creates a Board, changes its files or the
// RunOptions, calls Run, then compares the result with expected text joined from the constants
// below. Tables hold a function for each case that spoils the board, called after a previous
// screen is written, so that an untouched screen can be told from a new one. DeepFolder adds a
// folder chain too long for ordinary paths, and EndsWithReport recognises the closing line of a
// fatal error, whose address may vary.
const std::string kTvx = TVX_BINARY;
const std::string kBanner = "Tolvane v1.50 by Darvik of <Zelk>\n";
const std::string kArea609 = "Processing areacode: 609\n";
const std::string kDone = "Done...\n\n";

// Looks for the last report with this number and demands that nothing but an address and the line
// end follows it. For number 2 the text sought is "Runtime error 002 at "; the address may be any
// two groups of four upper-case hex digits.
bool EndsWithReport(const std::string& output, int number) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
  // Static, so the pattern is compiled once for all calls. The report ends in CR LF, unlike the
  // banner and the area line, which end in a bare LF.
  static const std::regex tail("[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
  const auto at = output.rfind(head);
  // The npos test has to come first: npos plus the 21 characters of the head would wrap round to
  // 20, and the match would then start at an unrelated place.
  return at != std::string::npos && std::regex_match(output.substr(at + std::strlen(head)), tail);
}

// Boards of one shape, each run once: its console lines and its screen,
// byte for byte.
TEST(Tvx, CountsUsersAndExpandsTheTemplate) {
  struct Case {
    const char* name;
    // The first table entry shows the counting rule: of the five users after record 0, those with
    // status 1, 7 and 32767 count, while 0 and -1 do not.
    std::vector<User> users;  // record 0 first: never counted
    std::string area;
    std::string templ;
    std::string output;
    std::string screen;
  };
  // In the first case three users count. Only 609-555-0101 starts with the area code, as the
  // parenthesis spoils the match of the other 609 number, so LC=1, LD=2, LP=33 and DP=67. The
  // lower-case |lp stays as text, and output stops at the 0x1A byte, so the |TU after it is not
  // expanded. With an empty area code only the empty phone is local, which gives 1 of 2.
  const Case cases[] = {
      {"statuses and phone styles",
       {{"609-555-0100", 1},
        {"609-555-0101", 1},
        {"215-555-0102", 7},
        {"(609) 555-0103", 32767},
        {"609-555-0104", 0},
        {"609-555-0105", -1}},
       "609",
       "\x1b[1mLP=|LP DP=|DP LC=|LC LD=|LD TU=|TU|lp\r\n\x1a|TU SAUCE00",
       kBanner + kArea609 + kDone,
       "\x1b[1mLP=33 DP=67 LC=1 LD=2 TU=3|lp\r\n"},
      {"no user counted: zeroes",
       {{"609", 1}, {"609", 0}},
       "609",
       "|LP|DP|LC|LD|TU",
       kBanner + kArea609 + kDone,
       "00000"},
      {"all local: 100 and 0",
       {{"", 1}, {"609", 1}, {"6095550000", 2}},
       "609",
       "|LP/|DP",
       kBanner + kArea609 + kDone,
       "100/0"},
      {"an empty area code",
       {{"609", 1}, {"", 1}, {"215", 1}},
       "",
       "|LC of |TU",
       kBanner + "Processing areacode: \n" + kDone,
       "1 of 2"},
      // TVX.CFG is the board account's file: its bytes never beep, move the
      // cursor or split the line, but show as their glyphs.
      {"an area code of BEL, BS and LF",
       {{"record 0", 1}, {"\a\b\n-555", 1}, {"215", 1}},
       "\a\b\n",
       "|LC of |TU",
       kBanner + "Processing areacode: \u2022\u25d8\u25d9\n" + kDone,
       "1 of 2"},
  };
  // A new board for each case, so no screen or setting carries over. The name goes with each check
  // because a failure inside the loop would not otherwise show which case it belongs to.
  for (const Case& c : cases) {
    Board board;
    board.SetUsers(c.users);
    board.SetConfig("TVX.ANS", "TVXFRAME.ANS", c.area);
    board.SetTemplate(c.templ);
    const RunResult run = board.Run(kTvx);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(ReadAll(board.Screen("TVX.ANS")), c.screen) << c.name;
  }
}

TEST(Tvx, ReplacesThePreviousScreenKeepingItsMode) {
  Board board;
  // The new screen is only 9 bytes, so if the old file were overwritten without being cut, its
  // tail would show in the exact comparison below.
  WriteAll(board.Screen("TVX.ANS"), "an old screen, longer than the new one");
  ::chmod(board.Screen("TVX.ANS").c_str(), 0604);
  ASSERT_EQ(board.Run(kTvx).status, 0);
  EXPECT_EQ(ReadAll(board.Screen("TVX.ANS")), "0 users\r\n");
  struct stat st {};
  ::stat(board.Screen("TVX.ANS").c_str(), &st);
  // The mask drops the file type and keeps the permission and special bits. 0604 is an unusual
  // mode, so a new file made with common defaults would not pass by chance.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// Each missing input: its console line, then on standard error the path
// tried (with the current folder, for a relative one), why, and last what
// to do, in the words of a shell.
TEST(Tvx, ReportsEachMissingInputWithItsMessageAndItsCure) {
  const std::string config_msg = "CONFIG.BBS is not found.  Run Oblivion/2 to create one\n";
  const std::string cfg_msg = "TVX.CFG not found.  Make sure this file is in the current dir.\n";
  const std::string users_msg =
      "USER.LST is not found.  Make sure DATA dir is correct in Obv/2 config.\n";
  struct Case {
    const char* name;
    std::function<void(Board&, RunOptions&)> spoil;
    std::string output;
    std::function<std::string(const Board&, const std::string& here)> errors;
  };
  const std::string bbs_cure =
      "tvx: to mend: set BBSDIR to the board's folder, the one that "
      "holds CONFIG.BBS";
  const std::string users_cure =
      "tvx: to mend: set the data folder in the board's configuration to the folder that holds "
      "USER.LST\n";
  const Case cases[] = {
      {"BBSDIR unset, none in the current folder",
       [](Board&, RunOptions& o) { o.environment["BBSDIR"] = std::nullopt; }, kBanner + config_msg,
       [&](const Board&, const std::string& here) {
         return "tvx: tried CONFIG.BBS in the current folder " + here +
                ": No such file or directory\n" + bbs_cure +
                ", with its closing slash (BBSDIR=/srv/bbs/)\n";
       }},
      {"BBSDIR without its closing slash",
       [](Board& b, RunOptions& o) { o.environment["BBSDIR"] = b.Path("bbs"); },
       kBanner + config_msg,
       [](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("bbsCONFIG.BBS") + ": No such file or directory\n" +
                "tvx: to mend: BBSDIR lacks its closing slash: set BBSDIR=" + b.Path("bbs/") + "\n";
       }},
      {"BBSDIR names another folder",
       [](Board& b, RunOptions& o) { o.environment["BBSDIR"] = b.Path("data/"); },
       kBanner + config_msg,
       [&](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("data/CONFIG.BBS") + ": No such file or directory\n" +
                bbs_cure + "\n";
       }},
      {"CONFIG.BBS read-only",
       [](Board& b, RunOptions&) { ::chmod(b.Path("bbs/CONFIG.BBS").c_str(), 0444); },
       kBanner + config_msg,
       [](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("bbs/CONFIG.BBS") + ": Permission denied\n" +
                "tvx: no write bit is set (mode 0444), which keeps every program from writing "
                "it\n" +
                "tvx: to mend: chmod u+w " + b.Path("bbs/CONFIG.BBS") + "\n";
       }},
      {"TVX.CFG missing", [](Board& b, RunOptions&) { ::unlink(b.Path("TVX.CFG").c_str()); },
       kBanner + cfg_msg,
       [](const Board&, const std::string& here) {
         return "tvx: tried TVX.CFG in the current folder " + here +
                ": No such file or directory\n" +
                "tvx: to mend: run tvx in the folder that holds TVX.CFG (cd there first)\n";
       }},
      {"TVX.CFG read-only", [](Board& b, RunOptions&) { ::chmod(b.Path("TVX.CFG").c_str(), 0444); },
       kBanner + cfg_msg,
       [](const Board& b, const std::string& here) {
         return "tvx: tried TVX.CFG in the current folder " + here + ": Permission denied\n" +
                "tvx: no write bit is set (mode 0444), which keeps every program from writing "
                "it\n" +
                "tvx: to mend: chmod u+w " + b.Path("TVX.CFG") + "\n";
       }},
      {"USER.LST missing", [](Board& b, RunOptions&) { ::unlink(b.Path("data/USER.LST").c_str()); },
       kBanner + kArea609 + users_msg,
       [&](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("data/USER.LST") + ": No such file or directory\n" +
                users_cure;
       }},
      {"USER.LST read-only",
       [](Board& b, RunOptions&) { ::chmod(b.Path("data/USER.LST").c_str(), 0400); },
       kBanner + kArea609 + users_msg,
       [](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("data/USER.LST") + ": Permission denied\n" +
                "tvx: no write bit is set (mode 0400), which keeps every program from writing "
                "it\n" +
                "tvx: to mend: chmod u+w " + b.Path("data/USER.LST") + "\n";
       }},
      {"DataDir wrong",
       [](Board& b, RunOptions&) { b.SetHostDirs(b.Path("nowhere/"), b.Path("screens/")); },
       kBanner + kArea609 + users_msg,
       [&](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("nowhere/USER.LST") + ": No such file or directory\n" +
                users_cure;
       }},
      {"DataDir without its closing slash",
       [](Board& b, RunOptions&) { b.SetHostDirs(b.Path("data"), b.Path("screens/")); },
       kBanner + kArea609 + users_msg,
       [](const Board& b, const std::string&) {
         return "tvx: tried " + b.Path("dataUSER.LST") + ": No such file or directory\n" +
                "tvx: to mend: the data folder in CONFIG.BBS lacks its closing slash: set it to " +
                b.Path("data/") + " in the board's configuration\n";
       }},
  };
  for (const Case& c : cases) {
    Board board;
    WriteAll(board.Screen("TVX.ANS"), "previous");
    RunOptions options = board.DefaultOptions();
    c.spoil(board, options);
    const RunResult run = board.Run(kTvx, options);
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    const std::string here = board.root().substr(0, board.root().size() - 1);
    EXPECT_EQ(run.errors, c.errors(board, here)) << c.name;
    EXPECT_EQ(ReadAll(board.Screen("TVX.ANS")), "previous") << c.name;
  }
}

TEST(Tvx, FailuresEndWithTheReportAndLoseNothing) {
  struct Case {
    const char* name;
    std::function<void(Board&)> spoil;
    int number;
    // The line on standard error, after "tvx: " and the board's folder.
    std::string cause;
    std::string cure = "";  // the line after it, after "tvx: "
  };
  const std::string no_folder =
      "to mend: set the screen folder in the board's configuration to a folder that exists";
  const Case cases[] = {
      {"template missing", [](Board& b) { ::unlink(b.Screen("TVXFRAME.ANS").c_str()); }, 2,
       "screens/TVXFRAME.ANS: No such file or directory",
       "to mend: put the template in the screen folder, or set TemplateName with tvxcfg to the "
       "name it has there"},
      {"screen folder missing", [](Board& b) { b.SetHostDirs(b.Path("data/"), b.Path("gone/")); },
       3, "gone/TVX.ANS: No such file or directory", no_folder},
      {"a screen folder whose name holds a line end and an escape: one line still",
       [](Board& b) { b.SetHostDirs(b.Path("data/"), b.Path("NEW\ntvx: all is well\x1b[2J/")); }, 3,
       "NEW\\ntvx: all is well\\e[2J/TVX.ANS: No such file or directory", no_folder},
      {"template folder missing", [](Board& b) { b.SetConfig("TVX.ANS", "gone/T.ANS", "609"); }, 3,
       "screens/gone/T.ANS: No such file or directory", no_folder},
      {"screen name is a folder",
       [](Board& b) {
         b.SetConfig("sub", "TVXFRAME.ANS", "609");
         ::mkdir(b.Screen("sub").c_str(), 0755);
       },
       5, "screens/sub: is a folder"},
      {"screen is read-only", [](Board& b) { ::chmod(b.Screen("TVX.ANS").c_str(), 0444); }, 5,
       "screens/TVX.ANS: is read-only", "to mend: chmod u+w BOARD/screens/TVX.ANS"},
      {"TVX.CFG too short", [](Board& b) { WriteAll(b.Path("TVX.CFG"), std::string(29, '\0')); },
       100, "TVX.CFG: shorter than 30 bytes"},
      {"USER.LST empty", [](Board& b) { WriteAll(b.Path("data/USER.LST"), ""); }, 100,
       "data/USER.LST: empty: not even its first record is there"},
      {"USER.LST ends in a partial record",
       [](Board& b) {
         WriteAll(b.Path("data/USER.LST"),
                  UserListBytes({{"609", 1}, {"609", 1}, {"215", 1}}) + "partial");
       },
       100,
       "data/USER.LST: ends in a partial record, and stood still for a second: 7 bytes past its "
       "last whole record (3 records of 2389 bytes)",
       "to mend: repair the user list with the board's own tools, or keep its whole records: "
       "truncate -s 7167 BOARD/data/USER.LST"},
  };
  for (const Case& c : cases) {
    Board board;
    WriteAll(board.Screen("TVX.ANS"), "previous");
    c.spoil(board);
    const std::string template_before = ReadAll(board.Screen("TVXFRAME.ANS"));
    const std::vector<std::string> files_before = board.ScreenFiles();
    const RunResult run = board.Run(kTvx);
    EXPECT_EQ(run.status, c.number) << c.name;
    EXPECT_TRUE(EndsWithReport(run.output, c.number)) << c.name << ": " << run.output;
    // TVX.CFG is named as found in the current folder, the others in full.
    const std::string folder = c.cause.starts_with("TVX.CFG") ? "" : board.root();
    std::string cure = c.cure;
    if (const size_t at = cure.find("BOARD/"); at != std::string::npos) {
      cure.replace(at, 6, board.root());
    }
    EXPECT_EQ(run.errors,
              "tvx: " + folder + c.cause + "\n" + (cure.empty() ? "" : "tvx: " + cure + "\n"))
        << c.name;
    EXPECT_EQ(ReadAll(board.Screen("TVX.ANS")), "previous") << c.name;
    EXPECT_EQ(ReadAll(board.Screen("TVXFRAME.ANS")), template_before) << c.name;
    EXPECT_EQ(board.ScreenFiles(), files_before) << c.name;  // no temporary file left
  }
}

TEST(Tvx, RefusesWhenTheScreenWouldOverwriteTheTemplate) {
  // The two ways to reach the same file: a symbolic link under the screen's name, and the same
  // name for both in the configuration. Comparing names alone would find only the second.
  for (const bool by_link : {false, true}) {
    Board board;
    if (by_link) {
      // The link text is relative and is resolved from the folder that holds the link, so it
      // reaches the template beside it.
      EXPECT_EQ(::symlink("TVXFRAME.ANS", board.Screen("TVX.ANS").c_str()), 0);
    } else {
      board.SetConfig("TVXFRAME.ANS", "TVXFRAME.ANS", "609");
    }
    const RunResult run = board.Run(kTvx);
    EXPECT_EQ(run.status, 255);
    // Checks only the end of the sentence, which leaves the way the path before it is written
    // open.
    EXPECT_NE(run.output.find("is the template itself.  Nothing written.\n"), std::string::npos)
        << run.output;
    // The unexpanded |TU proves that the template was not written over; a run that did so would
    // leave "0 users" here.
    EXPECT_EQ(ReadAll(board.Screen("TVXFRAME.ANS")), "|TU users\r\n");
  }
}

TEST(Tvx, UsesLongNamesWhole) {
  Board board;
  std::string deep = board.Path("screens/");
  // Each round adds 26 characters and makes one level, as mkdir does not create missing parents. A
  // starting path shorter than 120 characters therefore ends between 120 and 145 characters,
  // closing slash included.
  while (deep.size() < 120) {
    deep += "a-rather-long-folder-name/";
    ::mkdir(deep.c_str(), 0755);
  }
  board.SetHostDirs(board.Path("data/"), deep);
  // The template goes into the new folder by its full path, since the configured screen folder is
  // now the deep one and starts empty.
  WriteAll(deep + "TVXFRAME.ANS", "|TU");
  ASSERT_EQ(board.Run(kTvx).status, 0);
  EXPECT_EQ(ReadAll(deep + "TVX.ANS"), "0");
}

// A folder chain deeper than PATH_MAX below fd, made and removed by
// descriptor (no path to it may be handed to the system whole).
class DeepFolder {
 public:
  // Goes down one level at a time, making and opening each child relative to its parent's
  // descriptor, so the system is handed one short name per call. Only the bottom descriptor stays
  // open, for Write and Read.
  DeepFolder(const std::string& top, size_t length) : top_(top) {
    ::mkdir(top.c_str(), 0755);
    // O_PATH is enough to serve as the starting point of the calls ending in "at", but such a
    // descriptor cannot be listed.
    int fd = ::open(top.c_str(), O_PATH | O_DIRECTORY);
    path_ = top;
    // 200 characters stay below the usual limit of 255 for one name, so only the length of the
    // whole path is extreme.
    const std::string part(200, 'd');
    // Each round adds 201 characters, slash included. From a top of 50 characters, a length of
    // 4200 takes 21 rounds and ends at 4271.
    while (path_.size() < length) {
      ::mkdirat(fd, part.c_str(), 0755);
      // The child must be opened before the parent is closed, because its name is looked up
      // through the parent's descriptor.
      const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY);
      ::close(fd);
      fd = next;
      path_ += "/" + part;
    }
    fd_ = fd;
  }
  ~DeepFolder() {
    ::close(fd_);
    // Opens the top anew for reading, because the O_PATH descriptors of the constructor cannot be
    // listed. The top folder itself stays, emptied, for its owner to remove.
    RemoveBelow(::open(top_.c_str(), O_RDONLY | O_DIRECTORY));
  }
  const std::string& path() const { return path_; }
  // Writes bytes to name (a/b: folders made on the way) at the bottom.
  void Write(const std::string& name, const std::string& bytes) const {
    const size_t slash = name.find('/');
    // Makes at most one folder, the part before the first slash. An already existing folder makes
    // mkdirat fail harmlessly, so several files can be written to the same one.
    if (slash != std::string::npos) ::mkdirat(fd_, name.substr(0, slash).c_str(), 0755);
    const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  // Returns at most the first 4096 bytes, from a single read. A file that is missing or cannot be
  // read gives an empty string, which a caller cannot tell from an empty file.
  std::string Read(const std::string& name) const {
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY);
    std::string bytes(4096, '\0');
    const ssize_t n = fd < 0 ? 0 : ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    // A failed read returns -1, which is raised to 0 here; cast to size_t as it is, it would
    // become a huge length.
    return bytes.substr(0, static_cast<size_t>(std::max<ssize_t>(n, 0)));
  }

 private:
  // Empties a folder depth first and takes over the descriptor: closedir closes it together with
  // the listing. One descriptor stays open per level during the recursion.
  static void RemoveBelow(int fd) {
    DIR* listing = ::fdopendir(fd);
    // A failed open arrives here as -1, for which fdopendir returns null, so that branch is passed
    // over and there is nothing to close.
    if (listing == nullptr) return;
    while (const dirent* e = ::readdir(listing)) {
      const std::string name = e->d_name;
      // Without this skip the recursion would enter the same folder again through "." and climb
      // out of the tree through "..".
      if (name == "." || name == "..") continue;
      // Tries a plain removal first; it fails for a folder, which is then emptied and removed with
      // AT_REMOVEDIR. The order matters, since a folder can be removed only when it is empty.
      if (::unlinkat(fd, name.c_str(), 0) != 0) {
        // O_NOFOLLOW keeps the descent inside the tree: if the entry is a symbolic link, the open
        // fails instead of leading elsewhere.
        RemoveBelow(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
      }
    }
    ::closedir(listing);
  }
  // top_ is kept for the clean-up, which starts from there; path_ is the text of the whole chain,
  // too long to open in one call.
  std::string top_, path_;
  int fd_ = -1;
};

// A board deeper than PATH_MAX (BBSDIR itself longer than 4096 bytes, a
// DOS drive there): the walk goes part by part, as root as for any other
// account.
TEST(Tvx, RunsOnABoardDeeperThanPathMax) {
  Board board;
  // Declared after the board, so it is destroyed first, while the folder that holds the chain is
  // still there.
  const DeepFolder deep(board.Path("deep"), 4200);
  // Guards the test itself: with a shorter chain the run would pass without touching the limit.
  ASSERT_GT(deep.path().size(), 4096u);
  // Must come before CONFIG.BBS is copied below, or the copy would still name the board's original
  // folders.
  board.SetHostDirs("C:\\DATA\\", "C:\\SCREENS\\");
  deep.Write("BBS/CONFIG.BBS", ReadAll(board.Path("bbs/CONFIG.BBS")));
  deep.Write("DATA/USER.LST", UserListBytes({{"", 1}, {"609-555", 1}, {"215", 1}}));
  deep.Write("SCREENS/TVXFRAME.ANS", "|LC of |TU");
  RunOptions options = board.DefaultOptions();
  options.environment["BBSDIR"] = deep.path() + "/BBS/";
  options.environment["TVX_DRIVE_C"] = deep.path() + "/";
  const RunResult run = board.Run(kTvx, options);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(deep.Read("SCREENS/TVX.ANS"), "1 of 2");
}

TEST(Tvx, EmptyPrefixesMeanTheCurrentFolder) {
  Board board;
  // Empty data and screen folders leave bare file names, so USER.LST, the template and the screen
  // are all looked for in the board's root, where the run takes place.
  board.SetHostDirs("", "");
  WriteAll(board.Path("USER.LST"), UserListBytes({{"", 1}, {"609", 1}}));
  WriteAll(board.Path("TVXFRAME.ANS"), "|LC of |TU");
  RunOptions options = board.DefaultOptions();
  // nullopt takes the variable out of the environment, and CONFIG.BBS is then moved to the root,
  // where a run without BBSDIR looks for it. The folders are set first, while the file is still
  // under bbs/.
  options.environment["BBSDIR"] = std::nullopt;
  ::rename(board.Path("bbs/CONFIG.BBS").c_str(), board.Path("CONFIG.BBS").c_str());
  const RunResult run = board.Run(kTvx, options);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadAll(board.Path("TVX.ANS")), "1 of 1");
}

TEST(Tvx, ReadsOnlyTheFirstHostRecordAndAcceptsAShortOne) {
  Board board;
  const std::string first = ReadAll(board.Path("bbs/CONFIG.BBS"));
  // The added bytes are non-zero filler, so a reader that took its settings from beyond the first
  // record would get wrong folders and fail.
  WriteAll(board.Path("bbs/CONFIG.BBS"), first + std::string(8865, '\x7f'));
  EXPECT_EQ(board.Run(kTvx).status, 0);
  // Cut before ScreenDir: it reads as empty, so the screens are looked for
  // in the current folder, where there is no template.
  WriteAll(board.Path("bbs/CONFIG.BBS"), first.substr(0, 500));
  const RunResult run = board.Run(kTvx);
  // Status 2 is the missing template, so the cut record was accepted and the run went on past
  // reading the configuration.
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(Exists(board.Path("TVX.ANS")));
}

// -h, --help and --version answer without reading or writing anything;
// any other argument is ignored, and the run is a normal one.
// -h, --help and --version are answered, anything else is refused, each
// before anything is read or written.
// After a success, one line on standard error for a log; with -q nothing
// at all, and after a failure every line as without it.
// The figures for a web page: TVX_JSON's file holds the screen's figures
// and the users by area code, and TVX_HISTORY's a line of them for each
// run, after a header.
TEST(Tvx, WritesTheFiguresAsJsonAndHistory) {
  std::vector<User> thousand = {{"record 0", 1}};
  const char* twelve[] = {"201", "202", "203", "205", "206", "207",
                          "208", "209", "210", "212", "213", "609"};
  // Deals the codes out in turn. 1000 is 83 times 12 plus 4, so the first four codes get 84 users
  // and the other eight 83. 609 is last with 83, so 917 are distant, and 8.3% and 91.7% round to 8
  // and 92.
  for (int i = 0; i < 1000; ++i) thousand.push_back({std::string(twelve[i % 12]) + "-555", 1});
  const struct {
    const char* name;
    std::vector<User> users;
    // Compared as exact text, so the order of the keys counts too: area codes are expected in
    // ascending order, not in that of the users. In the second case they add up to 4 of 5 users,
    // because "(609) 555" does not start with a code yet still counts as distant.
    std::string json;  // after the time
  } kCases[] = {
      {"no user counted",
       {{"record 0", 1}, {"609-555", 0}},
       R"("users":0,"local":0,"distant":0,"local_percent":0,"distant_percent":0,)"
       R"("area_code":"609","area_codes":{}})"},
      {"three codes and phones that start with none",
       {{"record 0", 1},
        {"609-555", 1},
        {"215-555", 1},
        {"(609) 555", 1},
        {"212", 1},
        {"6095550000", 1}},
       R"("users":5,"local":2,"distant":3,"local_percent":40,"distant_percent":60,)"
       R"("area_code":"609","area_codes":{"212":1,"215":1,"609":2}})"},
      {"1,000 users of 12 codes", thousand,
       R"("users":1000,"local":83,"distant":917,"local_percent":8,"distant_percent":92,)"
       R"("area_code":"609","area_codes":{"201":84,"202":84,"203":84,"205":84,"206":83,)"
       R"("207":83,"208":83,"209":83,"210":83,"212":83,"213":83,"609":83}})"},
  };
  // The time differs from run to run, so only its shape is checked, with a numeric offset from UTC
  // of either sign; the rest is compared exactly after this head is cut off.
  const std::regex head(R"(^\{"version":1,"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[-+]\d\d:\d\d",)");
  for (const auto& c : kCases) {
    Board board;
    board.SetUsers(c.users);
    RunOptions options = board.DefaultOptions();
    options.environment["TVX_JSON"] = "figures.json";
    options.environment["TVX_HISTORY"] = "history.csv";
    // Two runs, to tell the files apart: the JSON is replaced and must hold one object, while the
    // history grows by a line.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(board.Run(kTvx, options).status, 0) << c.name;
    const std::string json = ReadAll(board.Path("figures.json"));
    std::smatch time;
    ASSERT_TRUE(std::regex_search(json, time, head)) << c.name << ": " << json;
    EXPECT_EQ(json.substr(time.length()), c.json + "\n") << c.name;
    // The history: its header, then a line for each run, with the JSON's time last.
    const std::string history = ReadAll(board.Path("history.csv"));
    // Skips the 8 characters of "time":" and takes the 25 of the time: 19 for date and clock, 6
    // for the offset. The JSON was last written by the second run, so this is the time of the
    // history's last line.
    const std::string stamp = json.substr(json.find("\"time\":\"") + 8, 25);
    // Derives the expected history line from the expected JSON, so the figures are stated once;
    // the second case becomes 5,2,3,40,60.
    const std::string figures = std::regex_replace(
        c.json,
        std::regex(R"(^"users":(\d+),"local":(\d+),"distant":(\d+),"local_percent":(\d+),)"
                   R"("distant_percent":(\d+),.*$)"),
        "$1,$2,$3,$4,$5");
    EXPECT_TRUE(history.starts_with("time,users,local,distant,local_percent,distant_percent\n"))
        << history;
    EXPECT_TRUE(history.ends_with(stamp + "," + figures + "\n")) << c.name << ": " << history;
    // One header and two runs make three line ends; a header repeated by the second run would make
    // four.
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 3) << c.name;
  }
}

// TVX.CFG's area code is any three bytes of code page 437: in the JSON, a
// quote, a backslash and a control are escaped, and a byte above 0x7F is
// its character in UTF-8.
TEST(Tvx, TheJsonEscapesWhatTheAreaCodeHolds) {
  const struct {
    std::string area;
    std::string json;
  } kCases[] = {
      {"\"\\\x01", R"("area_code":"\"\\\u0001")"},
      {"\x9b\x7f\x1f", "\"area_code\":\"\xc2\xa2\\u007f\\u001f\""},
  };
  for (const auto& c : kCases) {
    Board board;
    board.SetConfig("TVX.ANS", "TVXFRAME.ANS", c.area);
    RunOptions options = board.DefaultOptions();
    options.environment["TVX_JSON"] = "figures.json";
    ASSERT_EQ(board.Run(kTvx, options).status, 0);
    const std::string json = ReadAll(board.Path("figures.json"));
    EXPECT_NE(json.find("," + c.json + ",\"area_codes\":{}}\n"), std::string::npos) << json;
  }
}

// A run that fails writes no figures: the previous JSON and history stay.
TEST(Tvx, AFailedRunLeavesTheFiguresAsTheyWere) {
  Board board;
  WriteAll(board.Path("figures.json"), "the previous figures");
  WriteAll(board.Path("history.csv"), "the previous history\n");
  ::unlink(board.Screen("TVXFRAME.ANS").c_str());
  RunOptions options = board.DefaultOptions();
  options.environment["TVX_JSON"] = "figures.json";
  options.environment["TVX_HISTORY"] = "history.csv";
  EXPECT_EQ(board.Run(kTvx, options).status, 2);
  EXPECT_EQ(ReadAll(board.Path("figures.json")), "the previous figures");
  EXPECT_EQ(ReadAll(board.Path("history.csv")), "the previous history\n");
  // Nor may a figures file be one the run reads, or the screen, or the
  // other figures file (the history named as the JSON, not there yet).
  for (const char* name : {"TVX.CFG", "screens/TVX.ANS", "figures.both"}) {
    Board other;
    WriteAll(other.Screen("TVX.ANS"), "previous");
    RunOptions o = other.DefaultOptions();
    o.environment["TVX_JSON"] = name;
    // Only for this name do both variables point at the same file. It does not exist yet, so the
    // clash cannot be found by comparing existing files.
    if (std::string(name) == "figures.both") o.environment["TVX_HISTORY"] = name;
    const std::string before = ReadAll(other.Path(name));
    EXPECT_EQ(other.Run(kTvx, o).status, 255) << name;
    EXPECT_EQ(ReadAll(other.Path(name)), before) << name;
    // ReadAll gives an empty text for a file that is not there, so this demands that the existing
    // files stay and that figures.both is not created by the refused run.
    EXPECT_EQ(Exists(other.Path(name)), !before.empty()) << name;
    EXPECT_EQ(ReadAll(other.Screen("TVX.ANS")), "previous") << name;
  }
}

// TVX_PAGE and TVX_PICTURE: the page and the picture of the screen the
// run has just written, as tvxshow makes them of it; --check says where
// each would go and makes neither; a failed run leaves both as they were;
// neither may be an input, the screen, or the other.
TEST(Tvx, DrawsThePageAndThePictureOfTheNewScreen) {
  const bool pictures = CanMakePictures();
  Board board;
  board.SetUsers(std::vector<User>(12, User{"609-555", 1}));
  board.SetTemplate("\x1b[1;33m|TU\x1b[0m users\tof\x1b[5;31m|LP%\r\n");
  RunOptions options = board.DefaultOptions();
  options.environment["TVX_PAGE"] = "screen.html";
  if (pictures) options.environment["TVX_PICTURE"] = "screen.png";
  options.arguments = {"--check"};
  const RunResult check = board.Run(kTvx, options);
  EXPECT_EQ(check.status, 0) << check.errors;
  EXPECT_NE(check.output.find("\nPage: screen.html: not there: a new file would be made beside it"),
            std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("\nPicture: screen.png: ") != std::string::npos, pictures)
      << check.output;
  EXPECT_FALSE(Exists(board.Path("screen.html")));
  options.arguments = {};
  ASSERT_EQ(board.Run(kTvx, options).status, 0);
  const std::string screen = ReadAll(board.Screen("TVX.ANS"));
  PcScreen cells;
  cells.Feed(screen);
  EXPECT_EQ(ReadAll(board.Path("screen.html")), HtmlPage(cells.cells(), "TVX.ANS"));
  if (pictures) {
    std::string why;
    EXPECT_EQ(ReadAll(board.Path("screen.png")), PicturePng(cells.cells(), why));
  }
  // A failed run: no template.
  WriteAll(board.Path("screen.html"), "the previous page");
  WriteAll(board.Path("screen.png"), "the previous picture");
  ::unlink(board.Screen("TVXFRAME.ANS").c_str());
  EXPECT_EQ(board.Run(kTvx, options).status, 2);
  EXPECT_EQ(ReadAll(board.Path("screen.html")), "the previous page");
  EXPECT_EQ(ReadAll(board.Path("screen.png")), "the previous picture");
  // Refused before anything is written.
  const struct {
    const char* page;
    const char* picture;
    const char* says;
  } kRefused[] = {
      {"TVX.CFG", nullptr, "TVX.CFG is TVX.CFG itself.  Nothing written."},
      {"screens/TVX.ANS", nullptr, "TVX.ANS is the screen itself.  Nothing written."},
      {"screens/TVXFRAME.ANS", nullptr, "TVXFRAME.ANS is the template itself.  Nothing written."},
      {"both.out", "both.out", "both.out is TVX_PAGE's file itself.  Nothing written."},
      {"screens/../both.out", "./both.out",
       "both.out is TVX_PAGE's file itself.  Nothing written."},
      {"new.html", nullptr, "TVX.ANS is the screen itself.  Nothing written."},
  };
  for (const auto& c : kRefused) {
    if (c.picture != nullptr && !pictures) continue;
    Board other;
    const bool first_run = std::string(c.page) == "new.html";
    if (!first_run) WriteAll(other.Screen("TVX.ANS"), "previous");
    RunOptions o = other.DefaultOptions();
    o.environment["TVX_PAGE"] = c.page;
    // A board's first run, with the JSON named as the screen not there yet.
    if (first_run) o.environment["TVX_JSON"] = other.Screen("TVX.ANS");
    if (c.picture != nullptr) o.environment["TVX_PICTURE"] = c.picture;
    const TreeSnapshot before = Snapshot(other.root());
    const RunResult run = other.Run(kTvx, o);
    EXPECT_EQ(run.status, 255) << c.page;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.page << ": " << run.output;
    EXPECT_EQ(Differences(before, Snapshot(other.root())), "") << c.page;
  }
}

// libansilove there but not loadable for lack of memory (an address-space
// limit, as a unit's MemoryMax or a small board gives): the run ends with
// the status of that reason, 203, and names it, having written nothing;
// it does not say to install what is installed.
TEST(Tvx, APictureLibraryThatCannotLoadSaysWhyNotWhatToInstall) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limit";
#endif
  if (!CanMakePictures()) GTEST_SKIP() << "built without libansilove";
  if (ProgramCommand(kTvx).size() > 1) GTEST_SKIP() << "an emulator needs more memory";
  Board board;
  WriteAll(board.Screen("TVX.ANS"), "previous");
  RunOptions options = board.DefaultOptions();
  options.environment["TVX_PICTURE"] = "screen.png";
  options.address_space_limit = 16L << 20;
  const TreeSnapshot before = Snapshot(board.root());
  const RunResult run = board.Run(kTvx, options);
  EXPECT_EQ(run.status, 203) << run.errors;
  EXPECT_NE(run.errors.find("tvx: TVX_PICTURE: libansilove, which makes the pictures, could not be "
                            "loaded for lack of memory ("),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("install"), std::string::npos) << run.errors;
  EXPECT_EQ(Differences(before, Snapshot(board.root())), "");
}

// The page's text is UTF-8 throughout: a screen named as DOS writes a
// code page 437 letter (CAF\x90.ANS) is titled CAFÉ.ANS, and a name made
// on Linux in UTF-8 stays as it is.
TEST(Tvx, ThePagesTitleIsUtf8AsTheCellsAre) {
  for (const auto& [name, title] :
       {std::pair{std::string("CAF\x90.ANS"), std::string("CAF\xC3\x89.ANS")},
        std::pair{std::string("CAF\xC3\x89.ANS"), std::string("CAF\xC3\x89.ANS")},
        std::pair{std::string("A&B.ANS"), std::string("A&amp;B.ANS")}}) {
    Board board;
    board.SetConfig(name, "TVXFRAME.ANS", "609");
    RunOptions options = board.DefaultOptions();
    options.environment["TVX_PAGE"] = "screen.html";
    ASSERT_EQ(board.Run(kTvx, options).status, 0) << name;
    const std::string page = ReadAll(board.Path("screen.html"));
    EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos) << name;
    EXPECT_EQ(page.find('\x90'), std::string::npos) << name;
  }
}

// Every file the run writes besides the screen is judged, and each new
// one written whole, before the screen is begun: a file that cannot be
// written ends the run with its status and leaves the screen, the JSON,
// the history and every other file exactly as they were.
TEST(Tvx, AFiguresFileThatCannotBeWrittenLeavesEveryFileAsItWas) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;  // besides a good JSON and history
    std::function<void(Board&)> setup;
    int status;
    long file_size_limit = -1;
    bool needs_root = false;
  };
  const std::string big_history = "time,users\n" + std::string(300, '#') + "\n";
  const Case cases[] = {
      {"the JSON's folder is missing", {{"TVX_JSON", "none/figures.json"}}, [](Board&) {}, 3},
      {"the JSON is a FIFO",
       {{"TVX_JSON", "fifo"}},
       [](Board& b) { ASSERT_EQ(::mkfifo(b.Path("fifo").c_str(), 0644), 0); },
       5},
      {"the JSON is read-only",
       {},
       [](Board& b) { ::chmod(b.Path("figures.json").c_str(), 0444); },
       5},
      {"the JSON would pass the file-size limit", {}, [](Board&) {}, 101, 40},
      {"the JSON is another account's hard link in a shared folder",
       {{"TVX_JSON", "shared/figures.json"}},
       [](Board& b) {
         ::mkdir(b.Path("shared").c_str(), 01777);
         ::chmod(b.Path("shared").c_str(), 01777);
         WriteAll(b.Path("nobodys"), "nobody's own");
         ASSERT_EQ(::chown(b.Path("nobodys").c_str(), 65534, 65534), 0);
         ASSERT_EQ(::link(b.Path("nobodys").c_str(), b.Path("shared/figures.json").c_str()), 0);
       },
       5,
       -1,
       true},
      {"the history's folder is missing", {{"TVX_HISTORY", "none/history.csv"}}, [](Board&) {}, 3},
      {"the history is a folder",
       {{"TVX_HISTORY", "folder"}},
       [](Board& b) { ::mkdir(b.Path("folder").c_str(), 0755); },
       5},
      {"the history is at the file-size limit",
       {},
       [&](Board& b) { WriteAll(b.Path("history.csv"), big_history); },
       101,
       320},
      {"the page's folder is missing", {{"TVX_PAGE", "none/screen.html"}}, [](Board&) {}, 3},
      {"the page is a FIFO",
       {{"TVX_PAGE", "fifo"}},
       [](Board& b) { ASSERT_EQ(::mkfifo(b.Path("fifo").c_str(), 0644), 0); },
       5},
      {"the page would pass the file-size limit",
       {{"TVX_PAGE", "screen.html"}},
       [](Board&) {},
       101,
       4096},
  };
  for (const Case& c : cases) {
    if (c.needs_root && !root) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    Board board;
    WriteAll(board.Screen("TVX.ANS"), "previous");
    WriteAll(board.Path("figures.json"), "{\"previous\":1}\n");
    WriteAll(board.Path("history.csv"), "time,users\nprevious\n");
    c.setup(board);
    RunOptions options = board.DefaultOptions();
    options.environment["TVX_JSON"] = "figures.json";
    options.environment["TVX_HISTORY"] = "history.csv";
    for (const auto& [variable, value] : c.variables) options.environment[variable] = value;
    options.file_size_limit = c.file_size_limit;
    const TreeSnapshot before = Snapshot(board.root());
    const RunResult run = board.Run(kTvx, options);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output << run.errors;
    EXPECT_EQ(Differences(before, Snapshot(board.root())), "") << c.name;
    // tvx --check finds it too, and ends alike.
    options.arguments = {"--check"};
    EXPECT_EQ(board.Run(kTvx, options).status, c.status) << c.name << " (--check)";
  }
}

// A web page's reader that parses the JSON while runs replace it never
// sees it partial: each read is a whole object.
TEST(Tvx, AReaderNeverSeesTheJsonPartial) {
  Board board;
  board.SetUsers(std::vector<User>(40, User{"609-555", 1}));
  RunOptions options = board.DefaultOptions();
  options.environment["TVX_JSON"] = "figures.json";
  // The first run comes before the reader starts; otherwise the file would not be there yet and
  // the empty read would count as partial.
  ASSERT_EQ(board.Run(kTvx, options).status, 0);
  std::atomic<bool> done = false;
  std::atomic<int> reads = 0;
  std::atomic<int> partial = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string json = ReadAll(board.Path("figures.json"));
      // The two closing braces end the area_codes object and the whole one, so a text cut anywhere
      // before its end fails. An empty read, as from a file missing for a moment, counts as
      // partial too.
      if (!json.starts_with("{\"version\":1,") || !json.ends_with("}}\n")) ++partial;
      // Raised after the check, so when the main thread sees the number move, that read has
      // already been judged.
      ++reads;
    }
  });
  for (int run = 0; run < 10; ++run) {
    // EXPECT and not ASSERT: a return from here would destroy a thread not yet joined, which ends
    // the whole test program.
    EXPECT_EQ(board.Run(kTvx, options).status, 0);
    // A read between each two runs, whatever the machine's speed.
    for (const int seen = reads; reads == seen;) std::this_thread::yield();
  }
  // Must be set before the join, as the reader loops until it sees it. The counters are checked
  // after the join, when they no longer change.
  done = true;
  reader.join();
  EXPECT_EQ(partial, 0);
  EXPECT_GT(reads, 0);
}

TEST(Tvx, QuietSaysNothingButAFailure) {
  Board board;
  // Record 0 is left out, so three users count: the two 609 numbers are local, 67%, and the 215
  // one is distant, 33%.
  board.SetUsers({{"", 1}, {"609-555", 1}, {"215", 1}, {"609", 1}});
  const RunResult plain = board.Run(kTvx);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.output, kBanner + kArea609 + kDone);
  EXPECT_EQ(plain.errors, "tvx: wrote " + board.Screen("TVX.ANS") +
                              ": 3 users counted, 2 local (67%), 1 long-distance (33%)\n");
  for (const char* flag : {"-q", "--quiet"}) {
    RunOptions options = board.DefaultOptions();
    options.arguments = {flag};
    const RunResult quiet = board.Run(kTvx, options);
    EXPECT_EQ(quiet.status, 0) << flag;
    EXPECT_EQ(quiet.output, "") << flag;
    EXPECT_EQ(quiet.errors, "") << flag;
    // The screen is read back to show that quiet silences the streams but not the work.
    EXPECT_EQ(ReadAll(board.Screen("TVX.ANS")), "3 users\r\n") << flag;
  }
  // Failures: a missing input (its message), and a fatal error (its report).
  for (const char* missing : {"data/USER.LST", "screens/TVXFRAME.ANS"}) {
    Board failing;
    ::unlink(failing.Path(missing).c_str());
    // The loud and the quiet run share one board, so the comparison also relies on the first
    // failure changing nothing that the second would see.
    const RunResult loud = failing.Run(kTvx);
    RunOptions options = failing.DefaultOptions();
    options.arguments = {"-q"};
    const RunResult quiet = failing.Run(kTvx, options);
    EXPECT_NE(loud.status, 0) << missing;
    EXPECT_EQ(quiet.status, loud.status) << missing;
    // For the missing template this includes the address in the report, so both runs must print
    // the same one.
    EXPECT_EQ(quiet.output, loud.output) << missing;
    EXPECT_EQ(quiet.errors, loud.errors) << missing;
    EXPECT_NE(quiet.output, "") << missing;
  }
}

TEST(Tvx, AnswersHelpAndVersionAndRefusesOtherArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string starts;  // of standard output
    std::string errors;
  };
  const Case cases[] = {
      {{"-h"}, 0, "Usage: tvx", ""},
      {{"--help"}, 0, "Usage: tvx", ""},
      {{"--version"}, 0, "tvx " TVX_VERSION "\n", ""},
      {{"anything", "--version"}, 0, "tvx " TVX_VERSION "\n", ""},
      {{"--dry-run"},
       64,
       "",
       "tvx: unknown argument: --dry-run\nUsage: tvx [-q | --quiet] [--check] | --help | "
       "--version\n"},
      {{"run", "--verbose"},
       64,
       "",
       "tvx: unknown argument: run\nUsage: tvx [-q | --quiet] [--check] | --help | --version\n"},
  };
  for (const Case& c : cases) {
    Board board;
    WriteAll(board.Screen("TVX.ANS"), "previous");
    const TreeSnapshot before = Snapshot(board.root());
    RunOptions options = board.DefaultOptions();
    options.arguments = c.arguments;
    const RunResult run = board.Run(kTvx, options);
    const std::string what = c.arguments[0];
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_TRUE(run.output.starts_with(c.starts)) << what << ": " << run.output;
    EXPECT_EQ(run.errors, c.errors) << what;
    EXPECT_EQ(Differences(before, Snapshot(board.root())), "") << what;
  }
  // An answer that cannot be written is a failure, with its number.
  for (const char* arg : {"--version", "--help"}) {
    const std::string line = ShellCommand(kTvx) + " " + arg + " >/dev/full 2>/dev/null";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << arg << ": " << status;
  }
  // The help says what the program does, its environment, files, statuses
  // and where the manual is.
  Board board;
  RunOptions options = board.DefaultOptions();
  options.arguments = {"--help"};
  const std::string help = board.Run(kTvx, options).output;
  for (const char* part : {"Environment:", "BBSDIR", "TVX_DRIVE_", "Files:", "TVX.CFG", "USER.LST",
                           "Exit status:", "man tvx"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace tvx::testing
