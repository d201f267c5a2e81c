// tvx --check: the same steps as a run, saying what it finds, and nothing
// created, removed or changed; it ends with the status the run would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/board.h"
#include "tests/support/tree_snapshot.h"

namespace tvx::testing {
namespace {

const std::string kTvx = TVX_BINARY;

RunResult Check(const Board& board) {
  RunOptions options = board.DefaultOptions();
  options.arguments = {"--check"};
  return board.Run(kTvx, options);
}

TEST(TvxCheck, SaysWhatARunWouldFind) {
  Board board;
  board.SetUsers({{"", 1}, {"609-555", 1}, {"215", 1}, {"609", 1}, {"212", 0}});
  WriteAll(board.Screen("TVX.ANS"), "previous");
  const std::string self = ::geteuid() == 0 ? "root (uid 0), trusting only root's folders, links "
                                              "and files"
                                            : "";
  const RunResult run = Check(board);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::string expected = "Tolvane v1.50 by Darvik of <Zelk>\n";
  if (::geteuid() == 0) expected += "Runs as: " + self + "\n";
  const std::string head = run.output.substr(0, run.output.find("CONFIG.BBS: "));
  if (::geteuid() != 0) expected = head;  // the account's name is the machine's
  expected += "CONFIG.BBS: " + board.Path("bbs/CONFIG.BBS") + " (as spelled, from BBSDIR)\n" +
              "Processing areacode: 609\n" +
              "TVX.CFG: TVX.CFG (as spelled, in the current folder)\n" +
              "Settings: OutputName TVX.ANS, TemplateName TVXFRAME.ANS, AreaCode 609\n" +
              "Data folder: \"" + board.Path("data/") + "\" in CONFIG.BBS\n" +
              "USER.LST: " + board.Path("data/USER.LST") + " (as spelled)\n" + "Screen folder: \"" +
              board.Path("screens/") + "\" in CONFIG.BBS\n" + "Screen: " + board.Screen("TVX.ANS") +
              " (as spelled)\n" + "Template: " + board.Screen("TVXFRAME.ANS") + " (as spelled)\n" +
              "Would be: replaced atomically: a new file beside it, with its owner, mode and "
              "extended attributes, renamed over it\n" +
              "Census: 3 users counted, 2 local (67%), 1 long-distance (33%)\n" +
              "Checked: nothing was created, removed or changed\n";
  EXPECT_EQ(run.output, expected);
}

// A BBSDIR found in another letter case, as a DOS emulator's folders are:
// named as it is on disk, and said so.
TEST(TvxCheck, NamesABbsDirFoundInAnotherCaseAsOnDisk) {
  Board board;
  RunOptions options = board.DefaultOptions();
  options.environment["BBSDIR"] = board.Path("BBS/");
  options.arguments = {"--check"};
  const RunResult run = board.Run(kTvx, options);
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string line = "CONFIG.BBS: " + board.Path("bbs/CONFIG.BBS") +
                           " (a part in another letter case, from BBSDIR)\n";
  EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
}

constexpr uid_t kNobody = 65534;

// The account a board's run is made as: never root. Run as root, the
// board is given to nobody and both programs run as nobody.
struct Account {
  bool root = ::geteuid() == 0;
  void Take(Board& b) const {
    if (!root) return;
    ::chmod(b.root().c_str(), 0755);
    for (const auto& e : std::filesystem::recursive_directory_iterator(b.root())) {
      EXPECT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
    }
  }
  RunOptions Options(const Board& b) const {
    RunOptions options = b.DefaultOptions();
    if (root) options.as_user = static_cast<int>(kNobody);
    return options;
  }
};

// A small file system on the screen folder, filled up, for as long as it
// lives; needs root, and a kernel that lets it mount.
class FullScreenFolder {
 public:
  explicit FullScreenFolder(Board& b) : path_(b.Path("screens")) {
    if (::geteuid() != 0 ||
        ::mount("tvx-test", path_.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      return;
    }
    mounted_ = true;
    WriteAll(b.Screen("TVX.ANS"), "previous");
    WriteAll(b.Screen("TVXFRAME.ANS"), std::string(8192, 'x') + "|TU users\r\n");
    const int fd = ::open(b.Screen("FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  ~FullScreenFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A file capability: the attribute that only a privileged account may
// set on a new file (vfs_cap_data, revision 2, no capabilities).
void SetFileCapability(const std::string& path) {
  // Little-endian on every machine, as the kernel keeps it: the magic
  // 0x02000000, then no capabilities.
  const unsigned char value[20] = {0x00, 0x00, 0x00, 0x02};
  ASSERT_EQ(::setxattr(path.c_str(), "security.capability", value, sizeof value, 0), 0);
}

// Each board twice: --check on one, a run on the other, both as an account
// that is not root. The check leaves its board as it was, on disk and to
// a watcher, and ends as the run does.
TEST(TvxCheck, EndsAsTheRunWouldAndChangesNothing) {
  const Account account;
  struct Case {
    const char* name;
    std::function<void(Board&)> setup;
    int status;             // -1: any failure
    std::string says = "";  // in the check's output
    std::function<void(RunOptions&)> limits = {};
    bool needs_root = false;  // to set the case up
    std::function<void(Board&)> after_take = {};
  };
  const Case cases[] = {
      {"a board as it should be", [](Board&) {}, 0},
      {"a left-over temporary file beside the screen",
       [](Board& b) { WriteAll(b.Screen(".tvx-new-AbCd12"), "killed run"); }, 0},
      {"a screen with a second hard link",
       [](Board& b) {
         EXPECT_EQ(::link(b.Screen("TVX.ANS").c_str(), b.Path("link.ans").c_str()), 0);
       },
       0, "Would be: rewritten in place: it has 2 hard links"},
      {"a screen in another letter case",
       [](Board& b) { ::rename(b.Screen("TVX.ANS").c_str(), b.Screen("tvx.ans").c_str()); }, 0,
       "tvx.ans (a part in another letter case)"},
      {"no template", [](Board& b) { ::unlink(b.Screen("TVXFRAME.ANS").c_str()); }, 2},
      {"a read-only screen", [](Board& b) { ::chmod(b.Screen("TVX.ANS").c_str(), 0444); }, 5},
      {"the screen is the template",
       [](Board& b) { b.SetConfig("TVXFRAME.ANS", "TVXFRAME.ANS", "609"); }, 255},
      {"no USER.LST", [](Board& b) { ::unlink(b.Path("data/USER.LST").c_str()); }, 255},
      {"USER.LST ends in a partial record",
       [](Board& b) { WriteAll(b.Path("data/USER.LST"), std::string(3000, 'x')); }, 100},
      // The board's first run, with a screen folder the account may not
      // write (root made it, 0755).
      {"the first run, in a screen folder the account may not write",
       [](Board& b) { ::unlink(b.Screen("TVX.ANS").c_str()); },
       5,
       "",
       {},
       false,
       [](Board& b) {
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown(b.Path("screens").c_str(), 0, 0), 0);
           ::chmod(b.Path("screens").c_str(), 0755);
         } else {
           ::chmod(b.Path("screens").c_str(), 0555);
         }
       }},
      {"a file-size limit below the screen's size", [](Board&) {}, 101, "",
       [](RunOptions& o) { o.file_size_limit = 4; }},
      // Where the run runs out depends on what the test's own process
      // passes on: any failure, the same for both (4, or 255 at USER.LST).
      {"eight descriptors", [](Board&) {}, -1, "", [](RunOptions& o) { o.descriptor_limit = 8; }},
      {"a screen with a file capability",
       [](Board&) {},
       0,
       "Would be: rewritten in place: its attribute security.capability",
       {},
       true,
       [](Board& b) { SetFileCapability(b.Screen("TVX.ANS")); }},
  };
  for (const Case& c : cases) {
    if (c.needs_root && !account.root) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    Board checked, run;
    for (Board* b : {&checked, &run}) {
      WriteAll(b->Screen("TVX.ANS"), "previous");
      c.setup(*b);
      account.Take(*b);
      if (c.after_take) c.after_take(*b);
    }
    const TreeSnapshot before = Snapshot(checked.root());
    RunOptions check_options = account.Options(checked);
    RunOptions run_options = account.Options(run);
    if (c.limits) {
      c.limits(check_options);
      c.limits(run_options);
    }
    check_options.arguments = {"--check"};
    const RunResult check = checked.Run(kTvx, check_options);
    EXPECT_EQ(Differences(before, Snapshot(checked.root())), "") << c.name;
    const RunResult real = run.Run(kTvx, run_options);
    if (c.status >= 0) {
      EXPECT_EQ(real.status, c.status) << c.name << ": " << real.output << real.errors;
    } else {
      EXPECT_NE(real.status, 0) << c.name << ": " << real.output << real.errors;
    }
    EXPECT_EQ(check.status, real.status) << c.name << ": " << check.output << check.errors;
    if (!c.says.empty()) {
      EXPECT_NE(check.output.find(c.says), std::string::npos) << c.name << ": " << check.output;
    }
  }
}

// A full disk: the check finds the room that the run's write would not.
TEST(TvxCheck, EndsAsTheRunWouldOnAFullDisk) {
  const Account account;
  Board checked, run;
  const FullScreenFolder checked_full(checked), run_full(run);
  if (!checked_full.mounted() || !run_full.mounted()) GTEST_SKIP() << "needs root and tmpfs";
  account.Take(checked);
  account.Take(run);
  RunOptions options = account.Options(checked);
  options.arguments = {"--check"};
  const RunResult check = checked.Run(kTvx, options);
  const RunResult real = run.Run(kTvx, account.Options(run));
  EXPECT_EQ(real.status, 101) << real.errors;
  EXPECT_EQ(check.status, 101) << check.output << check.errors;
  EXPECT_EQ(ReadAll(checked.Screen("TVX.ANS")), "previous");
  EXPECT_EQ(ReadAll(run.Screen("TVX.ANS")), "previous");
}

// What a watcher of the board sees during a check: no file written or
// made, moved or removed, so that a path unit (IN_CLOSE_WRITE) never
// starts a run because of one.
TEST(TvxCheck, AWatcherSeesNothingWritten) {
  const Account account;
  Board board;
  WriteAll(board.Screen("TVX.ANS"), "previous");
  account.Take(board);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const uint32_t changes =
      IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
  for (const char* folder : {"", "bbs", "data", "screens"}) {
    ASSERT_GE(::inotify_add_watch(watch, board.Path(folder).c_str(), changes), 0) << folder;
  }
  RunOptions options = account.Options(board);
  options.arguments = {"--check"};
  EXPECT_EQ(board.Run(kTvx, options).status, 0);
  std::string seen;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      seen += std::string(event->len > 0 ? event->name : "(folder)") + " " +
              std::to_string(event->mask) + "\n";
      p += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(seen, "");
  // The watch itself works: a run is seen.
  EXPECT_EQ(board.Run(kTvx, account.Options(board)).status, 0);
}

}  // namespace
}  // namespace tvx::testing
