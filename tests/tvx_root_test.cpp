// tvx run as root beside a board that another account owns, as a hostile
// board account would lay it out: the run becomes that account, so it can
// do only what that account may; and a run that stays root (a board root
// owns) refuses any path another account could steer. Each case compares
// the whole board, and a folder outside it, on disk with what it must be.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "tests/support/board.h"
#include "tests/support/tree_snapshot.h"

namespace tvx::testing {
namespace {

const std::string kTvx = TVX_BINARY;
constexpr uid_t kNobody = 65534;
const std::string kGood = "0 users\r\n";  // the default board's screen
const std::string kPrevious = "previous";
const std::string kSecret = "root's own\n";

// Everything below path given to the account.
void GiveAway(const std::string& path) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
}

// A link at path to target, in place of what was there, owned by owner:
// what a hostile account plants.
void PlantLink(const std::string& path, const std::string& target, uid_t owner = kNobody) {
  ::unlink(path.c_str());
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
  EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
}

struct World {
  Board board;
  TempDir outside;  // root's files, that the board's account must not reach
  World() {
    ::chmod(board.root().c_str(), 0755);
    ::chmod(outside.path().c_str(), 0755);
    ::mkdir((outside / "cron.d").c_str(), 0755);
    WriteAll(outside / "passwd", kSecret);
    WriteAll(outside / "shadow", kSecret);
    ::chmod((outside / "shadow").c_str(), 0600);
    WriteAll(board.Screen("TVX.ANS"), kPrevious);
  }
};

struct Case {
  const char* name;
  bool board_given_away;  // the board's files and folders belong to the account
  std::function<void(World&)> setup;
  int status;
  std::function<void(TreeSnapshot& board)> expect;
  std::string says = "";
  std::function<void(World&)> after_give_away = {};
};

// An id with no account entry.
uid_t UidWithoutEntry() {
  uid_t uid = 54321;
  while (::getpwuid(uid) != nullptr) ++uid;
  return uid;
}

const Case kCases[] = {
    {"the account's board: the run is the account's, and so is a new screen", true,
     [](World& w) { ::unlink(w.board.Screen("TVX.ANS").c_str()); }, 0,
     [](TreeSnapshot& t) {
       t["screens/TVX.ANS"] = {'f', kGood, "", 0644, kNobody, kNobody, 1, {}};
     }},
    {"a link at the screen's name to a root file", true,
     [](World& w) { PlantLink(w.board.Screen("TVX.ANS"), w.outside / "passwd"); }, 5,
     [](TreeSnapshot&) {}, "Permission denied"},
    {"a dangling link into root's cron folder", true,
     [](World& w) { PlantLink(w.board.Screen("TVX.ANS"), w.outside / "cron.d/job"); }, 5,
     [](TreeSnapshot&) {}, "Permission denied"},
    {"a screen folder outside the board", true,
     [](World& w) {
       w.board.SetHostDirs(w.board.Path("data/"), w.outside / "cron.d/");
       EXPECT_EQ(::chown(w.board.Path("bbs/CONFIG.BBS").c_str(), kNobody, kNobody), 0);
       WriteAll(w.outside / "cron.d/TVXFRAME.ANS", "|TU users\r\n");
     },
     5, [](TreeSnapshot&) {}, "Permission denied"},
    {"a template that links to a root-only file", true,
     [](World& w) { PlantLink(w.board.Screen("TVXFRAME.ANS"), w.outside / "shadow"); }, 5,
     [](TreeSnapshot&) {}, "Permission denied"},
    {"root's board: its own screen is written", false, [](World&) {}, 0,
     [](TreeSnapshot& t) { t["screens/TVX.ANS"].bytes = kGood; }},
    {"root's board with the account's screen folder", false,
     [](World& w) { EXPECT_EQ(::chown(w.board.Path("screens").c_str(), kNobody, kNobody), 0); }, 5,
     [](TreeSnapshot&) {}, "screens belongs to nobody; run tvx as nobody"},
    {"root's board with a screen folder every account may write", false,
     [](World& w) { ::chmod(w.board.Path("screens").c_str(), 0777); }, 5, [](TreeSnapshot&) {},
     "screens may be written by every account"},
    {"root's board with a data folder its group may write", false,
     [](World& w) {
       EXPECT_EQ(::chown(w.board.Path("data").c_str(), 0, kNobody), 0);
       ::chmod(w.board.Path("data").c_str(), 0775);
     },
     5, [](TreeSnapshot&) {}, "data may be written by group nogroup"},
    {"root's board with a sticky shared screen folder", false,
     [](World& w) { ::chmod(w.board.Path("screens").c_str(), 01777); }, 0,
     [](TreeSnapshot& t) { t["screens/TVX.ANS"].bytes = kGood; }},
    // Where protected_hardlinks is off (the kernel's default), any account
    // may hard-link root's file into a shared folder at the screen's name.
    {"root's board with a sticky shared screen folder and a root file linked there", false,
     [](World& w) {
       ::chmod(w.board.Path("screens").c_str(), 01777);
       ::unlink(w.board.Screen("TVX.ANS").c_str());
       EXPECT_EQ(::link((w.outside / "shadow").c_str(), w.board.Screen("TVX.ANS").c_str()), 0);
     },
     5, [](TreeSnapshot&) {},
     "TVX.ANS: has 2 hard links and its folder may be written by other accounts"},
    {"root's board with the account's link at the screen's name", false,
     [](World& w) {
       ::chmod(w.board.Path("screens").c_str(), 01777);
       PlantLink(w.board.Screen("TVX.ANS"), w.outside / "passwd");
     },
     5, [](TreeSnapshot&) {}, "TVX.ANS belongs to nobody"},
    {"root's board with the account's folder on the way to TVX.CFG's folder", false,
     [](World& w) {
       // The board is reached through a folder of the account's: it could
       // swap the board for anything.
       ::mkdir(w.board.Path("via").c_str(), 0755);
       EXPECT_EQ(::symlink("..", w.board.Path("via/up").c_str()), 0);
       EXPECT_EQ(::chown(w.board.Path("via").c_str(), kNobody, kNobody), 0);
       w.board.SetHostDirs(w.board.Path("via/up/data/"), w.board.Path("screens/"));
     },
     5, [](TreeSnapshot&) {}, "via belongs to nobody"},
    // Set up as root the natural way (cp as root): the run, now the
    // account's, may not write TVX.CFG, and the reason says whose it is.
    {"the account's board with a TVX.CFG root copied in", true, [](World&) {}, 255,
     [](TreeSnapshot&) {},
     "the run is nobody's and the file root's, mode 0644, which nobody may not write\n"
     "tvx: to mend: chown nobody: BOARD/TVX.CFG\n",
     [](World& w) {
       EXPECT_EQ(::chown(w.board.Path("TVX.CFG").c_str(), 0, 0), 0);
       ::chmod(w.board.Path("TVX.CFG").c_str(), 0644);
     }},
    {"the account's board with a screen root copied in", true, [](World&) {}, 5,
     [](TreeSnapshot&) {},
     "TVX.ANS: Permission denied\n"
     "tvx: the run is nobody's and the file root's, mode 0644, which nobody may not write\n"
     "tvx: to mend: chown nobody: BOARD/screens/TVX.ANS\n",
     [](World& w) {
       EXPECT_EQ(::chown(w.board.Screen("TVX.ANS").c_str(), 0, 0), 0);
       ::chmod(w.board.Screen("TVX.ANS").c_str(), 0644);
       EXPECT_EQ(::chown(w.board.Path("screens").c_str(), 0, 0), 0);
       ::chmod(w.board.Path("screens").c_str(), 0755);
     }},
    {"the account's first run, in a screen folder root made", true,
     [](World& w) { ::unlink(w.board.Screen("TVX.ANS").c_str()); }, 5, [](TreeSnapshot&) {},
     "TVX.ANS: Permission denied\n"
     "tvx: a new screen is made in its folder, and the run is nobody's and the folder root's, "
     "mode 0755, which nobody may not write\n"
     "tvx: to mend: chown nobody: BOARD/screens/\n",
     [](World& w) {
       EXPECT_EQ(::chown(w.board.Path("screens").c_str(), 0, 0), 0);
       ::chmod(w.board.Path("screens").c_str(), 0755);
     }},
    // The board software writes CONFIG.BBS, so it is often the account's
    // in a board of root's: its contents choose every path.
    {"root's board with the account's CONFIG.BBS", false,
     [](World& w) {
       EXPECT_EQ(::chown(w.board.Path("bbs/CONFIG.BBS").c_str(), kNobody, kNobody), 0);
     },
     5, [](TreeSnapshot&) {}, "CONFIG.BBS belongs to nobody; run tvx as nobody"},
    {"root's board with the account's TVX.CFG", false,
     [](World& w) { EXPECT_EQ(::chown(w.board.Path("TVX.CFG").c_str(), kNobody, kNobody), 0); }, 5,
     [](TreeSnapshot&) {}, "TVX.CFG belongs to nobody; run tvx as nobody"},
    {"root's board with a TVX.CFG every account may write", false,
     [](World& w) { ::chmod(w.board.Path("TVX.CFG").c_str(), 0666); }, 5, [](TreeSnapshot&) {},
     "TVX.CFG may be written by every account"},
    {"a board whose owner has no account entry", false,
     [](World& w) {
       for (const auto& e : std::filesystem::recursive_directory_iterator(w.board.root())) {
         EXPECT_EQ(::lchown(e.path().c_str(), UidWithoutEntry(), 0), 0);
       }
       EXPECT_EQ(::chown(w.board.Path("bbs").c_str(), UidWithoutEntry(), 0), 0);
       ::chmod(w.board.Path("bbs").c_str(), 0750);
     },
     5, [](TreeSnapshot&) {}, "which has no account entry"},
    {"the account's board with a third account's link at the screen's name", true, [](World&) {}, 5,
     [](TreeSnapshot&) {}, "is a link of uid 5001's",
     [](World& w) {
       // The board's account's own file, which the link would overwrite.
       ::unlink(w.board.Screen("TVX.ANS").c_str());
       WriteAll(w.board.Path("own"), kSecret);
       EXPECT_EQ(::chown(w.board.Path("own").c_str(), kNobody, kNobody), 0);
       ::chmod(w.board.Path("own").c_str(), 0600);
       EXPECT_EQ(::symlink(w.board.Path("own").c_str(), w.board.Screen("TVX.ANS").c_str()), 0);
       EXPECT_EQ(::lchown(w.board.Screen("TVX.ANS").c_str(), 5001, 5001), 0);
       ::chmod(w.board.Path("screens").c_str(), 01777);
     }},
};

TEST(TvxAsRoot, TheBoardsAccountCannotSteerTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  for (const Case& c : kCases) {
    World w;
    c.setup(w);
    if (c.board_given_away) GiveAway(w.board.root());
    if (c.after_give_away) c.after_give_away(w);
    TreeSnapshot expected = Snapshot(w.board.root());
    c.expect(expected);
    const TreeSnapshot outside = Snapshot(w.outside.path());
    const RunResult run = w.board.Run(kTvx);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output << run.errors;
    EXPECT_EQ(Differences(expected, Snapshot(w.board.root())), "") << c.name;
    EXPECT_EQ(Differences(outside, Snapshot(w.outside.path())), "") << c.name;
    if (!c.says.empty()) {
      // BOARD stands for the board's folder.
      std::string says = c.says;
      for (size_t at; (at = says.find("BOARD/")) != std::string::npos;) {
        says.replace(at, 6, w.board.root());
      }
      EXPECT_NE((run.output + run.errors).find(says), std::string::npos)
          << c.name << ": " << run.output << run.errors;
    }
  }
}

// The page and the picture are made by the run itself, after its switch:
// as the board's account, never as root, and only where that account may
// write; a link the account plants at the page's name to a root file
// leads to no write of it.
TEST(TvxAsRoot, ThePageAndThePictureAreTheBoardAccountsToo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const bool pictures = CanMakePictures();
  for (const bool planted : {false, true}) {
    World w;
    ::mkdir(w.board.Path("web").c_str(), 0755);
    GiveAway(w.board.root());
    if (planted) PlantLink(w.board.Path("web/screen.html"), w.outside / "passwd");
    const TreeSnapshot outside = Snapshot(w.outside.path());
    RunOptions options = w.board.DefaultOptions();
    options.environment["TVX_PAGE"] = w.board.Path("web/screen.html");
    if (pictures) options.environment["TVX_PICTURE"] = w.board.Path("web/screen.png");
    const RunResult run = w.board.Run(kTvx, options);
    EXPECT_EQ(Differences(outside, Snapshot(w.outside.path())), "") << planted;
    if (planted) {
      EXPECT_EQ(run.status, 5) << run.output << run.errors;
      EXPECT_NE(run.errors.find("Permission denied"), std::string::npos) << run.errors;
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    PcScreen cells;
    cells.Feed(kGood);
    EXPECT_EQ(ReadAll(w.board.Path("web/screen.html")), HtmlPage(cells.cells(), "TVX.ANS"));
    for (const char* name : {"web/screen.html", "web/screen.png"}) {
      if (std::string(name).ends_with("png") && !pictures) continue;
      struct stat st {};
      ASSERT_EQ(::lstat(w.board.Path(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_uid, kNobody) << name;
      EXPECT_EQ(st.st_gid, kNobody) << name;
    }
  }
}

// A parent that hands the run capabilities: systemd's SecureBits= keeping
// them across the switch, or AmbientCapabilities= for a run started as
// the board's account. With CAP_DAC_READ_SEARCH kept, the board account's
// link to a root-only file would put that file in the screen.
TEST(TvxAsRoot, NoCapabilityAParentHandsOverIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string setpriv = "/usr/bin/setpriv";
  if (::access(setpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "needs setpriv";
  const std::string nobody = std::to_string(kNobody);
  const struct {
    const char* name;
    std::vector<std::string> launcher;
  } kParents[] = {
      {"root with the securebits that keep capabilities at setuid",
       {setpriv, "--securebits=+no_setuid_fixup"}},
      {"the board's account with an ambient capability",
       {setpriv, "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups",
        "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search"}},
  };
  for (const auto& parent : kParents) {
    World w;
    PlantLink(w.board.Screen("TVXFRAME.ANS"), w.outside / "shadow");
    GiveAway(w.board.root());
    const TreeSnapshot expected = Snapshot(w.board.root());
    RunOptions options = w.board.DefaultOptions();
    options.launcher = parent.launcher;
    const RunResult run = w.board.Run(kTvx, options);
    EXPECT_EQ(run.status, 5) << parent.name << "\n" << run.output << run.errors;
    EXPECT_NE(run.errors.find("Permission denied"), std::string::npos) << parent.name << run.errors;
    EXPECT_EQ(Differences(expected, Snapshot(w.board.root())), "") << parent.name;
  }
}

}  // namespace
}  // namespace tvx::testing
