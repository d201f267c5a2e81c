// tvx in the environments a real board gives it: closed descriptors, board
// files as the screen, pipes and devices, folders it may not write, links,
// owners, limits, broken pipes and left-over temporary files. Each case
// compares the whole board on disk afterwards with what it must be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "tests/support/board.h"
#include "tests/support/tree_snapshot.h"

namespace tvx::testing {
namespace {

// Runs tvx under unusual conditions and compares the whole board on disk, not just the screen,
// with what it should be. A row of kCases prepares the board in setup; the loop then takes a
// snapshot, lets expect turn it into the wanted state, runs the binary and compares it with a
// second snapshot. Whatever expect leaves alone must therefore be unchanged, including modes,
// owners, links and left-over files. Rows that need root are skipped for other accounts, and a
// last test checks the inode, to show that a screen with two names is rewritten and not replaced.
const std::string kTvx = TVX_BINARY;
constexpr int kNobody = 65534;
const std::string kGood = "0 users\r\n";  // the default board's screen
// Put in the screen before each run, so an expectation that changes nothing also says that the old
// screen survived.
const std::string kPrevious = "previous";

// The effective user decides, as it is the one the system checks for chown, mknod and running as
// another account.
bool Root() { return ::geteuid() == 0; }

// A board whose files another account may read and write, for running tvx
// as that account.
void OpenToAll(Board& board) {
  // The folders need write permission for new files and renames. The screen is not in these lists,
  // because each case that calls this sets the screen's mode itself.
  for (const char* dir : {"", "bbs", "data", "screens"}) ::chmod(board.Path(dir).c_str(), 0777);
  for (const char* file : {"TVX.CFG", "bbs/CONFIG.BBS", "data/USER.LST", "screens/TVXFRAME.ANS"}) {
    ::chmod(board.Path(file).c_str(), 0666);
  }
}

// One row of the table. setup and expect work on different things: the first on the real files and
// options, the second only on the snapshot in memory.
struct Case {
  const char* name;
  bool needs_root;
  // Lays the board out; may change the options.
  std::function<void(Board&, RunOptions&)> setup;
  int status;
  // Turns the snapshot taken before the run into the one expected after it.
  std::function<void(TreeSnapshot&)> expect;
  // A text the output or standard error must hold, if any.
  std::string says = "";
};

// A POSIX ACL as the kernel stores it: the owner rw, user 65534 r, the
// group, mask and others r.
std::string AclGivingNobodyRead() {
  // Built from a list of characters, since a string literal would end at the first zero byte. With
  // five entries of 8 bytes the result is 44 bytes long.
  std::string acl = {2, 0, 0, 0};  // version
  // Appends one entry, low byte first: two bytes of tag, two of permission, four of id. User 65534
  // is 0xFFFE, so its id becomes FE FF 00 00.
  auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
    for (const uint32_t v : {uint32_t{tag}, uint32_t{perm}}) {
      acl += static_cast<char>(v & 0xff);
      acl += static_cast<char>(v >> 8);
    }
    for (int i = 0; i < 4; ++i) acl += static_cast<char>((id >> (8 * i)) & 0xff);
  };
  // The entries go in ascending order of tag, as the kernel refuses others, and a named user
  // requires the mask entry. Where no id applies, the field is filled with ones.
  entry(0x01, 6, 0xffffffff);  // owner
  entry(0x02, 4, 65534);       // user 65534
  entry(0x04, 4, 0xffffffff);  // owning group
  entry(0x10, 4, 0xffffffff);  // mask
  entry(0x20, 4, 0xffffffff);  // others
  return acl;
}

// Changes only the bytes, so the screen's mode, owner, link count and attributes are still
// expected as they were before the run.
void SetScreen(TreeSnapshot& t, const std::string& bytes, const char* name = "screens/TVX.ANS") {
  t[name].bytes = bytes;
}

// An empty expect function means that the run may change nothing on disk. For the named pipes this
// includes returning at all: nobody holds the other end, and an ordinary open would wait for one.
const Case kCases[] = {
    {"standard output closed", false, [](Board&, RunOptions& o) { o.closed = {1}; }, 0,
     [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"all three standard descriptors closed, and a refusal", false,
     [](Board& b, RunOptions& o) {
       // Even a message with nowhere to go must not end up in a file of the board, as could happen
       // if a newly opened file received number 1 or 2.
       o.closed = {0, 1, 2};
       b.SetConfig("TVXFRAME.ANS", "TVXFRAME.ANS", "609");
     },
     255, [](TreeSnapshot&) {}},
    {"screen is USER.LST", false,
     [](Board& b, RunOptions&) {
       // Data and screen folder are the same here, so the configured screen name is the user list
       // itself. The template is not in that folder, so status 255 also shows that the refusal
       // comes before the template is missed.
       b.SetHostDirs(b.Path("data/"), b.Path("data/"));
       b.SetConfig("USER.LST", "TVXFRAME.ANS", "609");
     },
     255, [](TreeSnapshot&) {}, "USER.LST is USER.LST itself.  Nothing written."},
    {"screen is TVX.CFG", false,
     [](Board& b, RunOptions&) {
       b.SetHostDirs(b.Path("data/"), "");
       b.SetConfig("TVX.CFG", "TVXFRAME.ANS", "609");
     },
     255, [](TreeSnapshot&) {}, "TVX.CFG is TVX.CFG itself.  Nothing written."},
    {"screen is CONFIG.BBS through a link", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVX.ANS").c_str());
       // The link is resolved from the screens folder, hence the "../"; the configured names
       // differ, and only following the link shows that they are one file.
       EXPECT_EQ(::symlink("../bbs/CONFIG.BBS", b.Screen("TVX.ANS").c_str()), 0);
     },
     255, [](TreeSnapshot&) {}, "is CONFIG.BBS itself.  Nothing written."},
    {"USER.LST a named pipe", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Path("data/USER.LST").c_str());
       ::mkfifo(b.Path("data/USER.LST").c_str(), 0666);
     },
     255, [](TreeSnapshot&) {}, "USER.LST is not found."},
    {"CONFIG.BBS a named pipe", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Path("bbs/CONFIG.BBS").c_str());
       ::mkfifo(b.Path("bbs/CONFIG.BBS").c_str(), 0666);
     },
     255, [](TreeSnapshot&) {}, "CONFIG.BBS is not found."},
    {"template a named pipe", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVXFRAME.ANS").c_str());
       ::mkfifo(b.Screen("TVXFRAME.ANS").c_str(), 0666);
     },
     5, [](TreeSnapshot&) {}, "Runtime error 005"},
    {"screen a link to a named pipe", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVX.ANS").c_str());
       ::mkfifo(b.Path("fifo").c_str(), 0666);
       // The pipe has no reader, so an ordinary open for writing would wait. The error is expected
       // instead, with link and pipe left in place.
       EXPECT_EQ(::symlink("../fifo", b.Screen("TVX.ANS").c_str()), 0);
     },
     5, [](TreeSnapshot&) {}, "Runtime error 005"},
    {"screen a link to a device", true,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVX.ANS").c_str());
       ::mknod(b.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3));
       EXPECT_EQ(::symlink("../null", b.Screen("TVX.ANS").c_str()), 0);
     },
     5, [](TreeSnapshot&) {}, "Runtime error 005"},
    {"folder closed to the account, screen open to it: rewritten in place", true,
     [](Board& b, RunOptions& o) {
       // The account may write the screen but not create files beside it, so a new file and a
       // rename are impossible. The expected owner and mode are the old ones, as the file is
       // rewritten.
       OpenToAll(b);
       ::chmod(b.Screen("TVX.ANS").c_str(), 0666);
       ::chmod(b.Path("screens").c_str(), 0755);
       o.as_user = kNobody;
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"folder that cannot be opened for the sync after the rename: a warning", true,
     [](Board& b, RunOptions& o) {
       // Mode 0333 allows creating and renaming in the folder but not opening it for reading. The
       // new screen is thus in place before the sync fails, which is why the status stays 0.
       OpenToAll(b);
       ::chmod(b.Screen("TVX.ANS").c_str(), 0666);
       ::chmod(b.Path("screens").c_str(), 0333);
       o.as_user = kNobody;
     },
     0,
     [](TreeSnapshot& t) {
       // The account may not give the new file to root: it keeps what it may.
       t["screens/TVX.ANS"] = {'f', kGood, "", 0666, kNobody, kNobody, 1, {}};
     },
     "warning"},
    {"folder and screen closed to the account", true,
     [](Board& b, RunOptions& o) {
       OpenToAll(b);
       ::chmod(b.Screen("TVX.ANS").c_str(), 0644);
       ::chmod(b.Path("screens").c_str(), 0755);
       o.as_user = kNobody;
     },
     5, [](TreeSnapshot&) {}, "Runtime error 005"},
    {"screen with a second hard link: rewritten in place", false,
     [](Board& b, RunOptions&) {
       // A rename would replace one name and leave the other with the old screen, so both are
       // expected to show the new bytes.
       EXPECT_EQ(::link(b.Screen("TVX.ANS").c_str(), b.Path("TVX-COPY.ANS").c_str()), 0);
     },
     0,
     [](TreeSnapshot& t) {
       SetScreen(t, kGood);
       SetScreen(t, kGood, "TVX-COPY.ANS");
     }},
    {"root keeps the board account's owner, group and mode", true,
     [](Board& b, RunOptions&) {
       EXPECT_EQ(::chown(b.Screen("TVX.ANS").c_str(), kNobody, kNobody), 0);
       ::chmod(b.Screen("TVX.ANS").c_str(), 0640);
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"a dangling link: its target is written, the link stays", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVX.ANS").c_str());
       EXPECT_EQ(::symlink("NEW.ANS", b.Screen("TVX.ANS").c_str()), 0);
     },
     0,
     [](TreeSnapshot& t) {
       // A whole new entry, as the target did not exist before: an ordinary file with mode 0644,
       // owned by the account running the test, with one link. The entry of the link itself is
       // left untouched.
       t["screens/NEW.ANS"] = {'f', kGood, "", 0644, ::geteuid(), ::getegid(), 1, {}};
     }},
    {"a link to a name near the length limit", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVX.ANS").c_str());
       // 250 characters are still allowed where 255 is the limit, but a temporary name made by
       // adding to this one would not be: the 9 of ".tvx-new-" alone would give 259.
       const std::string long_name(250, 'L');
       WriteAll(b.Screen(long_name), kPrevious);
       EXPECT_EQ(::symlink(long_name.c_str(), b.Screen("TVX.ANS").c_str()), 0);
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood, ("screens/" + std::string(250, 'L')).c_str()); }},
    {"the screen's ACL and other extended attributes are kept", false,
     [](Board& b, RunOptions&) {
       const std::string acl = AclGivingNobodyRead();
       // A failed ASSERT leaves only this function, so the case itself still runs afterwards.
       ASSERT_EQ(::setxattr(b.Screen("TVX.ANS").c_str(), "system.posix_acl_access", acl.data(),
                            acl.size(), 0),
                 0);
       ASSERT_EQ(::setxattr(b.Screen("TVX.ANS").c_str(), "user.board", "main", 4, 0), 0);
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"a sticky shared folder that refuses the rename: rewritten in place", true,
     [](Board& b, RunOptions& o) {
       // In a sticky folder only the owner of a file, the owner of the folder or root may replace
       // the file. The account can create a temporary file but not rename it over root's screen,
       // and that temporary file must be gone at the end.
       OpenToAll(b);
       ::chmod(b.Path("screens").c_str(), 01777);
       ::chmod(b.Screen("TVX.ANS").c_str(), 0666);
       o.as_user = kNobody;
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"a file-size limit below the screen's size", false,
     [](Board& b, RunOptions& o) {
       // The template holds no codes, so the screen would be 8192 bytes, twice the limit set next.
       // The write fails partway, yet the previous screen must stay whole.
       b.SetTemplate(std::string(8192, '#'));
       o.file_size_limit = 4096;
     },
     101, [](TreeSnapshot&) {}, "Runtime error 101"},
    {"standard output a pipe nobody reads", false,
     [](Board&, RunOptions& o) { o.broken_output = true; }, 0,
     [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"left-over temporary files: only unlocked ones of its own names go", false,
     [](Board& b, RunOptions&) {
       // Names with six characters after ".tvx-new-" count as its own. "Ab12Cd" fits and is
       // removed, "notmine" has seven and stays, and "Locked" fits but stays because the test
       // holds a lock on it during the run.
       WriteAll(b.Screen(".tvx-new-Ab12Cd"), "left by a killed run");
       WriteAll(b.Screen(".tvx-new-notmine"), "someone else's");
       WriteAll(b.Screen(".tvx-new-Locked"), "being written");
     },
     0,
     [](TreeSnapshot& t) {
       SetScreen(t, kGood);
       t.erase("screens/.tvx-new-Ab12Cd");
     }},
    {"a template whose name starts as a temporary file's", false,
     [](Board& b, RunOptions&) {
       // The template's name shares the beginning ".tvx" but not the full pattern, so a clean-up
       // that went by the short prefix would delete it.
       b.SetConfig("TVX.ANS", ".tvxFRAME1", "609");
       b.SetTemplate("|TU users\r\n", ".tvxFRAME1");
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"a failed run over a screen whose name starts as a temporary file's", false,
     [](Board& b, RunOptions&) {
       b.SetConfig(".tvxSCREEN", "MISSING.ANS", "609");
       WriteAll(b.Screen(".tvxSCREEN"), kPrevious);
     },
     2, [](TreeSnapshot&) {}, "Runtime error 002"},
    {"a template that links to a temporary file's name: the clean-up keeps it", false,
     [](Board& b, RunOptions&) {
       // "Frame1" has six characters and no lock, so by its name alone this file would be cleaned
       // up. It must stay because the template link leads to it.
       b.SetTemplate("|TU users\r\n", ".tvx-new-Frame1");
       ::unlink(b.Screen("TVXFRAME.ANS").c_str());
       EXPECT_EQ(::symlink(".tvx-new-Frame1", b.Screen("TVXFRAME.ANS").c_str()), 0);
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood); }},
    {"a screen that links to a temporary file's name: replaced, never removed", false,
     [](Board& b, RunOptions&) {
       ::unlink(b.Screen("TVX.ANS").c_str());
       WriteAll(b.Screen(".tvx-new-Screen"), kPrevious);
       // The target looks like a left-over file but is the real screen. It must receive the new
       // bytes under its own name, and the link must stay a link.
       EXPECT_EQ(::symlink(".tvx-new-Screen", b.Screen("TVX.ANS").c_str()), 0);
     },
     0, [](TreeSnapshot& t) { SetScreen(t, kGood, "screens/.tvx-new-Screen"); }},
    {"empty OutputName: the screen folder itself", false,
     [](Board& b, RunOptions&) { b.SetConfig("", "TVXFRAME.ANS", "609"); }, 5, [](TreeSnapshot&) {},
     "Runtime error 005"},
    {"empty OutputName and ScreenDir", false,
     [](Board& b, RunOptions&) {
       // With both parts empty the joined path is empty too, and the same error is expected as for
       // a path that names the screen folder.
       b.SetHostDirs(b.Path("data/"), "");
       b.SetConfig("", "TVXFRAME.ANS", "609");
     },
     5, [](TreeSnapshot&) {}, "Runtime error 005"},
    {"both names empty", false, [](Board& b, RunOptions&) { b.SetConfig("", "", "609"); }, 5,
     [](TreeSnapshot&) {}, "Runtime error 005"},
};

TEST(TvxEnvironment, EachEndsAsDocumentedAndTheBoardIsAsExpected) {
  for (const Case& c : kCases) {
    if (c.needs_root && !Root()) {
      // Printed so that a run without root shows which cases it did not cover.
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    Board board;
    WriteAll(board.Screen("TVX.ANS"), kPrevious);
    RunOptions options = board.DefaultOptions();
    c.setup(board, options);
    // A running program's lock on a temporary file, as tvx holds it.
    int held = -1;
    if (Exists(board.Screen(".tvx-new-Locked"))) {
      // tvx opens the file separately, so its own attempt to lock it conflicts with this one,
      // although the test holds only a read descriptor.
      held = ::open(board.Screen(".tvx-new-Locked").c_str(), O_RDONLY);
      ::flock(held, LOCK_EX);
    }
    // After setup, so the case's own changes are part of the starting point, and before the run,
    // so the run's changes are not.
    TreeSnapshot expected = Snapshot(board.root());
    c.expect(expected);
    const RunResult run = board.Run(kTvx, options);
    // Closing the descriptor releases the lock, so this must wait until the run is over.
    if (held >= 0) ::close(held);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output << run.errors;
    EXPECT_EQ(Differences(expected, Snapshot(board.root())), "") << c.name;
    if (!c.says.empty()) {
      // Searches both streams, because refusals and runtime errors go to the console while the
      // warning may be on standard error.
      EXPECT_NE((run.output + run.errors).find(c.says), std::string::npos)
          << c.name << ": " << run.output << run.errors;
    }
  }
}

// The screen rewritten in place keeps its inode, so every other name of it
// shows the new screen.
TEST(TvxEnvironment, InPlaceKeepsTheFile) {
  Board board;
  WriteAll(board.Screen("TVX.ANS"), kPrevious);
  // The second name is what forces the rewrite in place; with one link the screen could be
  // replaced by a new file.
  EXPECT_EQ(::link(board.Screen("TVX.ANS").c_str(), board.Path("TVX-COPY.ANS").c_str()), 0);
  struct stat before {};
  ::stat(board.Screen("TVX.ANS").c_str(), &before);
  ASSERT_EQ(board.Run(kTvx).status, 0);
  struct stat after {};
  ::stat(board.Screen("TVX.ANS").c_str(), &after);
  // A new file renamed over the screen would have another inode, even with the same bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadAll(board.Path("TVX-COPY.ANS")), kGood);
}

}  // namespace
}  // namespace tvx::testing
