// Each cure applied as written: a board with one mistake, run as the
// board's account and as root that becomes it; --check and the run end
// alike, the last line on standard error says what to do, that is done as
// it says, and the next run ends with 0.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/board.h"
#include "tests/support/emulator.h"

namespace tvx::testing {
namespace {

const std::string kTvx = TVX_BINARY;
constexpr uid_t kNobody = 65534;
constexpr int kThird = 65533;  // neither the board's account nor root

// The text of line after "what" and before "until" ("" for its end).
std::string Between(const std::string& line, const std::string& what, const std::string& until) {
  const size_t from = line.find(what);
  if (from == std::string::npos) return "";
  const size_t start = from + what.size();
  const size_t end = until.empty() ? line.size() : line.find(until, start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The last line of text, without its end.
std::string LastLine(const std::string& text) {
  std::string line = text.substr(0, text.size() - (text.ends_with("\n") ? 1 : 0));
  return line.substr(line.rfind('\n') + 1);
}

struct Setting {
  Board& board;
  RunOptions& options;
};

struct Case {
  const char* name;
  std::function<void(Setting)> spoil;  // before the board is given away
  std::function<void(Setting)> after_give_away;
  int status;
  std::string cure;  // its start, BOARD/ for the board's folder
  // Applies the cure's line as it reads.
  std::function<void(Setting, const std::string& cure)> apply;
  // What the cause's line says before it, BOARD/ for the board's folder.
  std::string says = "";
};

// A shell command of a cure, run as root (chown) or as the test's account.
void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

const Case kCases[] = {
    {"a DOS screen folder without its closing backslash",
     [](Setting s) {
       s.board.SetHostDirs("C:\\data\\", "C:\\screens");
       s.options.environment["TVX_DRIVE_C"] = s.board.root();
     },
     {},
     2,
     "to mend: the screen folder in CONFIG.BBS lacks its closing backslash: set it to ",
     [](Setting s, const std::string& cure) {
       s.board.SetHostDirs("C:\\data\\", Between(cure, "set it to ", " in the board's"));
     }},
    {"a data folder without its closing slash",
     [](Setting s) { s.board.SetHostDirs(s.board.Path("data"), s.board.Path("screens/")); },
     {},
     255,
     "to mend: the data folder in CONFIG.BBS lacks its closing slash: set it to ",
     [](Setting s, const std::string& cure) {
       s.board.SetHostDirs(Between(cure, "set it to ", " in the board's"),
                           s.board.Path("screens/"));
     }},
    {"BBSDIR without its closing slash",
     [](Setting s) { s.options.environment["BBSDIR"] = s.board.Path("bbs"); },
     {},
     255,
     "to mend: BBSDIR lacks its closing slash: set BBSDIR=",
     [](Setting s, const std::string& cure) {
       s.options.environment["BBSDIR"] = Between(cure, "set BBSDIR=", "");
     }},
    {"a DOS BBSDIR on a drive nothing maps",
     [](Setting s) {
       s.board.SetHostDirs("C:\\data\\", "C:\\screens\\");
       s.options.environment["BBSDIR"] = "C:\\bbs\\";
     },
     {},
     255,
     "to mend: set TVX_DRIVE_C to the Linux folder that the emulator mounts as drive C:",
     [](Setting s, const std::string& cure) {
       // The folder is the sysop's to know: the board's, here.
       s.options.environment[Between(cure, "set ", " to the Linux")] = s.board.root();
     }},
    {"TVX.CFG not in the folder tvx runs in",
     [](Setting s) { s.options.directory = s.board.Path("data"); },
     {},
     255,
     "to mend: run tvx in the folder that holds TVX.CFG (cd there first)",
     [](Setting s, const std::string&) { s.options.directory = s.board.root(); }},
    {"TVX.CFG not in the folder a unit runs tvx in",
     [](Setting s) {
       s.options.directory = s.board.Path("data");
       s.options.environment["INVOCATION_ID"] = "0123456789abcdef";
     },
     {},
     255,
     "to mend: set TVX_FOLDER in ",
     [](Setting s, const std::string& cure) {
       // What the unit does with TVX_FOLDER: env -C runs tvx there.
       EXPECT_NE(cure.find("/NAME.conf, the settings of tvx@NAME, to the folder that holds "
                           "TVX.CFG"),
                 std::string::npos)
           << cure;
       s.options.directory = s.board.root();
     }},
    {"a USER.LST that stands still with a partial last record",
     [](Setting s) {
       WriteAll(s.board.Path("data/USER.LST"),
                UserListBytes({{"609", 1}, {"609", 1}, {"215", 1}}) + "partial");
     },
     {},
     100,
     "to mend: repair the user list with the board's own tools, or keep its whole records: "
     "truncate -s 7167 BOARD/data/USER.LST",
     [](Setting, const std::string& cure) { RunCommand(Between(cure, "whole records: ", "")); }},
    {"TVX_JSON in a folder never made",
     [](Setting s) { s.options.environment["TVX_JSON"] = s.board.Path("web/stats.json"); },
     {},
     3,
     "to mend: make its folder, for the account the run writes as: install -d -o ",
     [](Setting, const std::string& cure) { RunCommand(Between(cure, "writes as: ", "")); }},
    {"TVX_JSON naming a folder",
     [](Setting s) {
       ::mkdir(s.board.Path("web").c_str(), 0755);
       s.options.environment["TVX_JSON"] = "web";
     },
     {},
     5,
     "to mend: set TVX_JSON to a file in it, such as TVX_JSON=BOARD/web/stats.json",
     [](Setting s, const std::string& cure) {
       s.options.environment["TVX_JSON"] = Between(cure, "such as TVX_JSON=", "");
     }},
    {"TVX_JSON in root's web folder, beside root's own files",
     {},
     [](Setting s) {
       ::mkdir(s.board.Path("html").c_str(), 0755);
       ::chmod(s.board.Path("html").c_str(), 0755);  // whatever the umask
       WriteAll(s.board.Path("html/index.html"), "root's page");
       ASSERT_EQ(::chown(s.board.Path("html").c_str(), 0, 0), 0);
       s.options.environment["TVX_JSON"] = s.board.Path("html/stats.json");
     },
     5,
     "to mend: make the file once, for nobody: install -o nobody ",
     [](Setting s, const std::string& cure) {
       RunCommand(Between(cure, "for nobody: ", " (or give"));
       // The cure gave away that file alone: the folder and root's page stay root's.
       struct stat st {};
       ASSERT_EQ(::stat(s.board.Path("html/index.html").c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, 0u);
       ASSERT_EQ(::stat(s.board.Path("html").c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, 0u);
     }},
    {"a DOS BBSDIR that a trailing backslash joined to the next line in NAME.conf",
     [](Setting s) {
       s.board.SetHostDirs("C:\\data\\", "C:\\screens\\");
       s.options.environment["TVX_DRIVE_C"] = s.board.root();
       s.options.environment["INVOCATION_ID"] = "0123456789abcdef";
       // BBSDIR=C:\bbs\ then TVX_FOLDER=..., as systemd joins them.
       s.options.environment["BBSDIR"] = "C:bbsTVX_FOLDER=" + s.board.root();
     },
     {},
     255,
     "to mend: write BBSDIR's DOS path in single quotes there, so that its backslashes stay: "
     "BBSDIR='C:\\bbs\\'",
     [](Setting s, const std::string& cure) {
       // The settings file, quoted as the cure says, read as systemd reads it.
       const std::string value = Between(cure, "BBSDIR='", "'");
       s.options.environment["BBSDIR"] = value;
     }},
    {"a board folder of root's whose data is the board account's",
     {},
     [](Setting s) {
       ASSERT_EQ(::chown(s.board.Path("bbs").c_str(), 0, 0), 0);
       ASSERT_EQ(::chown(s.board.Path("bbs/CONFIG.BBS").c_str(), 0, 0), 0);
       // Readable by all, whatever the umask: the owners are the mistake.
       ::chmod(s.board.Path("bbs").c_str(), 0755);
       ::chmod(s.board.Path("bbs/CONFIG.BBS").c_str(), 0644);
     },
     -1,  // 5 as root, 255 as the account: one cure for both
     "to mend: give the whole board to nobody, as root: chown -R nobody: BOARD/bbs",
     [](Setting, const std::string& cure) { RunCommand(Between(cure, "as root: ", "")); }},
    {"a third account, on a board in a folder it may not search",
     {},
     [](Setting s) {
       ::chmod(s.board.root().c_str(), 0700);  // the board account's, as DOSBox makes them
       s.options.as_user = kThird;
     },
     5,
     "to mend: run tvx as nobody, who may, or as root, which becomes the board's owner",
     [](Setting s, const std::string& cure) {
       const passwd* account = ::getpwnam(Between(cure, "run tvx as ", ", who may").c_str());
       ASSERT_NE(account, nullptr) << cure;
       s.options.as_user = static_cast<int>(account->pw_uid);
     },
     // The folder that refused, not the board's path.
     "tvx: BOARD: Permission denied: uid 65533 may not search it (mode 0700, nobody's)"},
    {"a board folder of root's, 0700, that the board's account may not enter",
     {},
     [](Setting s) {
       ASSERT_EQ(::chown(s.board.Path("bbs").c_str(), 0, 0), 0);
       ::chmod(s.board.Path("bbs").c_str(), 0700);
     },
     -1,  // 255 as the account, 5 as root
     "to mend: give the whole board to nobody, as root: chown -R nobody: BOARD/bbs",
     [](Setting, const std::string& cure) { RunCommand(Between(cure, "as root: ", "")); }},
    {"a screen without a write bit",
     [](Setting s) { ::chmod(s.board.Screen("TVX.ANS").c_str(), 0444); },
     {},
     5,
     "to mend: chmod u+w BOARD/screens/TVX.ANS",
     [](Setting, const std::string& cure) { RunCommand(Between(cure, "to mend: ", "")); }},
    {"a TVX.CFG root copied into the account's board",
     {},
     [](Setting s) {
       ASSERT_EQ(::chown(s.board.Path("TVX.CFG").c_str(), 0, 0), 0);
       ::chmod(s.board.Path("TVX.CFG").c_str(), 0644);
     },
     255,
     "to mend: chown nobody: BOARD/TVX.CFG",
     [](Setting, const std::string& cure) { RunCommand(Between(cure, "to mend: ", "")); }},
};

TEST(TvxCures, EachCureAppliedAsWrittenMendsTheRun) {
  if (ProgramCommand(kTvx).size() > 1) GTEST_SKIP() << "the cures' commands are the host's";
  const bool root = ::geteuid() == 0;
  for (const Case& c : kCases) {
    // As the board's account, and (as root) as root that becomes it.
    for (const bool switching : root ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
      if (!root && c.after_give_away) continue;
      const std::string name = std::string(c.name) + (switching ? ", as root" : "");
      Board board;
      WriteAll(board.Screen("TVX.ANS"), "previous");
      RunOptions options = board.DefaultOptions();
      if (c.spoil) c.spoil({board, options});
      if (root) {
        ::chmod(board.root().c_str(), 0755);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(board.root())) {
          ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chown(board.root().c_str(), kNobody, kNobody), 0);
        if (!switching) options.as_user = kNobody;
      }
      if (c.after_give_away) c.after_give_away({board, options});
      RunOptions check = options;
      check.arguments = {"--check"};
      const RunResult checked = board.Run(kTvx, check);
      const RunResult run = board.Run(kTvx, options);
      if (c.status >= 0) {
        EXPECT_EQ(run.status, c.status) << name << "\n" << run.output << run.errors;
      } else {
        EXPECT_NE(run.status, 0) << name << "\n" << run.output << run.errors;
      }
      EXPECT_EQ(checked.status, run.status) << name << "\n" << checked.output << checked.errors;
      std::string cure = c.cure;
      if (const size_t at = cure.find("BOARD/"); at != std::string::npos) {
        cure.replace(at, 6, board.root());
      }
      if (!c.says.empty()) {
        std::string says = c.says;
        if (const size_t at = says.find("BOARD/"); at != std::string::npos) {
          says.replace(at, 6, board.root());
        } else if (const size_t whole = says.find("BOARD:"); whole != std::string::npos) {
          says.replace(whole, 5, board.root().substr(0, board.root().size() - 1));
        }
        EXPECT_NE(run.errors.find(says), std::string::npos) << name << ": " << run.errors;
      }
      const std::string last = LastLine(run.errors);
      EXPECT_EQ(last.rfind("tvx: " + cure, 0), 0u) << name << ": " << run.errors;
      EXPECT_EQ(LastLine(checked.errors), last) << name;
      c.apply({board, options}, last);
      const RunResult mended = board.Run(kTvx, options);
      EXPECT_EQ(mended.status, 0) << name << ", mended by \"" << last << "\"\n"
                                  << mended.output << mended.errors;
    }
  }
}

}  // namespace
}  // namespace tvx::testing
