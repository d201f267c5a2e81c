// The screen and every file beside it as one set: each system call of a
// run with every output on made to fail in turn; the order in which each
// file is made durable; every state a power loss at each call may leave;
// a reader holding each lock; and two runs at once on one board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/files/appended_line.h"
#include "runtime/files/path_walk.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/call_hooks.h"
#include "tests/support/fault_injector.h"
#include "tests/support/output_board.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

using Way = OutputBoard::Way;

const char* WayName(Way way) { return way == Way::kRenamed ? "renamed" : "in place"; }

// The place in a clean run's order of the rename that puts the new screen
// in place: the commit point.
int g_screen_rename = 0;

SystemCalls NotingTheScreensRename() {
  g_screen_rename = 0;
  SystemCalls calls = RealSystemCalls();
  calls.renameat = [](int from, const char* a, int to, const char* b) {
    if (std::string(b) == "TVX.ANS") g_screen_rename = FaultInjector::Position();
    return RealSystemCalls().renameat(from, a, to, b);
  };
  return calls;
}

// The files where two sets differ, each with its sizes: "" when none.
std::string Differ(const OutputBoard::Contents& a, const OutputBoard::Contents& b) {
  std::string differ;
  auto size = [](const std::optional<std::string>& bytes) {
    return bytes ? std::to_string(bytes->size()) + " bytes" : std::string("none");
  };
  for (const auto& [path, bytes] : a) {
    const auto other = b.find(path);
    const std::optional<std::string> theirs = other == b.end() ? std::nullopt : other->second;
    if (bytes != theirs) differ += path + " (" + size(bytes) + " against " + size(theirs) + ") ";
  }
  return differ;
}

int PositionOf(const std::vector<Op>& trace, Op op, int nth) {
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] == op && --nth == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Each system call of a run with every output on made to fail in turn,
// with each errno and short transfers: a failure before the screen's
// commit leaves all the files byte for byte as they were; one after it
// leaves the screen new, and its last line says of each other file
// whether it is new or as it was, truly; status 0 means every file is
// new. Never a temporary file left.
void SweepEveryOutput(Way way) {
  OutputBoard b(way);
  RunOutcome clean;
  {
    const ScopedSystemCalls noting(NotingTheScreensRename());
    clean = b.Run();
  }
  ASSERT_EQ(clean.status, 0);
  const int commit = g_screen_rename;
  ASSERT_GT(commit, 0);
  const OutputBoard::Contents fresh = b.ReadNormalized();
  for (const std::string& path : b.paths())
    ASSERT_NE(fresh.at(path), b.previous().at(path)) << path;

  const int errors[] = {ENOSPC, EIO, EACCES, EROFS, ENOENT, EINTR, 0};
  int cases = 0;
  for (int op = 0; op < kOpCount; ++op) {
    if (op == static_cast<int>(Op::geteuid) || op == static_cast<int>(Op::umask)) continue;
    const bool transfer = op == static_cast<int>(Op::read) || op == static_cast<int>(Op::write);
    for (int nth = 1; nth <= clean.calls[op]; ++nth) {
      for (const int err : errors) {
        if (err == 0 && !transfer) continue;
        ++cases;
        const Fault fault{static_cast<Op>(op), nth, err};
        b.Reset();
        const RunOutcome outcome = b.Run(fault);
        const int at = PositionOf(clean.trace, fault.op, nth);
        const std::string what = std::string(WayName(way)) + ": " + OpName(fault.op) + " #" +
                                 std::to_string(nth) + " " + std::to_string(err) + " (call " +
                                 std::to_string(at) + ") -> " + std::to_string(outcome.status);
        const OutputBoard::Contents now = b.ReadNormalized();
        // A false "not there" just after a temporary file was made has the
        // run take it for one another run's clean-up removed: the next run
        // in the folder removes it.
        const bool false_absence =
            (fault.op == Op::fstatat || fault.op == Op::openat || fault.op == Op::getdents64) &&
            err == ENOENT;
        if (false_absence && !b.Temporaries().empty()) {
          EXPECT_EQ(b.Run().status, 0) << what;
        }
        EXPECT_EQ(b.Temporaries(), std::vector<std::string>{}) << what;
        if (outcome.status == 0) {
          EXPECT_EQ(Differ(now, fresh), "") << what;
          continue;
        }
        if (now.at(kOutputScreen) == b.previous().at(kOutputScreen)) {
          EXPECT_EQ(Differ(now, b.previous()), "") << what;
          continue;
        }
        // After the commit: the screen new, each other file as said.
        EXPECT_GE(at, commit) << what;
        EXPECT_EQ(now.at(kOutputScreen), fresh.at(kOutputScreen)) << what;
        ASSERT_FALSE(outcome.notes.empty()) << what;
        const std::string& said = outcome.notes.back();
        for (const std::string& path : b.paths()) {
          if (path == kOutputScreen) continue;
          const std::optional<std::string>& bytes = now.at(path);
          const bool in_part = said.find(path + " may be rewritten in part") != std::string::npos;
          std::string state = " may be rewritten in part";
          if (in_part) {
            // A rewrite in place that failed: the old bytes, the new ones,
            // or the new ones with the old length's blanks.
            EXPECT_TRUE(way == Way::kInPlace && bytes &&
                        (bytes == b.previous().at(path) || bytes == fresh.at(path) ||
                         b.InPart(path, *bytes, *fresh.at(path))))
                << what << ": " << path;
          } else if (bytes == fresh.at(path)) {
            state = " is new";
          } else {
            state = " is as it was";
            EXPECT_EQ(bytes, b.previous().at(path)) << what << ": " << path;
          }
          EXPECT_NE(said.find(path + state), std::string::npos) << what << ": " << said;
        }
      }
    }
  }
  std::printf("every output, %s: %zu calls, %d cases\n", WayName(way), clean.trace.size(), cases);
}

TEST(OutputSet, EveryCallFailingLeavesTheSetOldOrNewAsSaid) { SweepEveryOutput(Way::kRenamed); }
TEST(OutputSet, EveryCallFailingInPlaceLeavesTheSetOldOrNewAsSaid) {
  SweepEveryOutput(Way::kInPlace);
}

// What a run asks of the disk, in order, through the call table: each
// file's data synced, renamed, cut, made; each folder synced.
struct Event {
  enum Kind { kWrite, kSync, kCut, kRename, kMake } kind;
  ino_t inode;
  ino_t folder;  // of a rename or a make
};
std::vector<Event> g_events;

ino_t InodeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

SystemCalls RecordingDurability() {
  g_events.clear();
  SystemCalls calls = RealSystemCalls();
  calls.write = [](int fd, const void* bytes, size_t count) {
    g_events.push_back({Event::kWrite, InodeOf(fd), 0});
    return RealSystemCalls().write(fd, bytes, count);
  };
  calls.fsync = [](int fd) {
    g_events.push_back({Event::kSync, InodeOf(fd), 0});
    return RealSystemCalls().fsync(fd);
  };
  calls.ftruncate = [](int fd, off_t length) {
    g_events.push_back({Event::kCut, InodeOf(fd), 0});
    return RealSystemCalls().ftruncate(fd, length);
  };
  calls.renameat = [](int from, const char* a, int to, const char* b) {
    struct stat st {};
    ::fstatat(from, a, &st, AT_SYMLINK_NOFOLLOW);
    g_events.push_back({Event::kRename, st.st_ino, InodeOf(to)});
    return RealSystemCalls().renameat(from, a, to, b);
  };
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    const int fd = RealSystemCalls().openat(folder, name, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0) {
      g_events.push_back({Event::kMake, InodeOf(fd), InodeOf(folder)});
    }
    return fd;
  };
  return calls;
}

// Whether a sync of inode comes in events between from and to.
bool SyncedBetween(ino_t inode, size_t from, size_t to) {
  for (size_t i = from; i < to && i < g_events.size(); ++i) {
    if (g_events[i].kind == Event::kSync && g_events[i].inode == inode) return true;
  }
  return false;
}

size_t LastWrite(ino_t inode, size_t before) {
  size_t last = 0;
  for (size_t i = 0; i < before; ++i) {
    if (g_events[i].kind == Event::kWrite && g_events[i].inode == inode) last = i + 1;
  }
  return last;
}

// The order of durability, for the screen and every output, replaced by
// rename (with a history made by the run) and in place: each new file's
// data synced after its last write and before its rename, its folder
// synced after the rename; a file made (the history) synced, and its
// folder after it is made; a file rewritten in place synced before it is
// cut and after.
TEST(OutputSet, EachFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
  for (const Way way : {Way::kRenamed, Way::kInPlace}) {
    OutputBoard b(way, way == Way::kRenamed);
    RunOutcome outcome;
    {
      const ScopedSystemCalls recording(RecordingDurability());
      outcome = b.Run();
    }
    ASSERT_EQ(outcome.status, 0) << WayName(way);
    std::set<ino_t> renamed;
    int renames = 0, cuts = 0, made = 0;
    for (size_t i = 0; i < g_events.size(); ++i) {
      const Event& e = g_events[i];
      if (e.kind == Event::kRename) {
        ++renames;
        renamed.insert(e.inode);
        EXPECT_TRUE(SyncedBetween(e.inode, LastWrite(e.inode, i), i)) << WayName(way) << " " << i;
        EXPECT_TRUE(SyncedBetween(e.folder, i + 1, g_events.size())) << WayName(way) << " " << i;
      } else if (e.kind == Event::kCut) {
        ++cuts;
        EXPECT_TRUE(SyncedBetween(e.inode, LastWrite(e.inode, i), i)) << WayName(way) << " " << i;
        EXPECT_TRUE(SyncedBetween(e.inode, i + 1, g_events.size())) << WayName(way) << " " << i;
      }
    }
    for (size_t i = 0; i < g_events.size(); ++i) {
      const Event& e = g_events[i];
      if (e.kind != Event::kMake || renamed.count(e.inode) != 0) continue;
      ++made;
      EXPECT_TRUE(SyncedBetween(e.inode, LastWrite(e.inode, g_events.size()), g_events.size()))
          << WayName(way);
      EXPECT_TRUE(SyncedBetween(e.folder, i + 1, g_events.size())) << WayName(way);
    }
    // The screen and the outputs replaced, or the outputs rewritten in place.
    const int outputs = static_cast<int>(b.paths().size()) - 2;  // but the screen and history
    if (way == Way::kRenamed) {
      EXPECT_EQ(renames, outputs + 1);
      EXPECT_EQ(made, 1);  // the history
    } else {
      EXPECT_EQ(renames, 1);  // the screen
      EXPECT_EQ(cuts, outputs);
    }
  }
}

// Two runs that both found no history (two boards' runs sharing one):
// the one that appends second takes the file the first made, so the file
// gets one header and both lines.
TEST(OutputSet, AHistoryMadeByTwoRunsAtOnceKeepsBothLines) {
  TempDir dir;
  const std::string path = dir / "history.csv";
  Walked first = Walker().OpenFile(AT_FDCWD, "", path, kAppendFlags);
  Walked second = Walker().OpenFile(AT_FDCWD, "", path, kAppendFlags);
  ASSERT_FALSE(first.exists);
  ASSERT_FALSE(second.exists);
  AppendLine(second, "time,users\n", "second\n");
  AppendLine(first, "time,users\n", "first\n");
  EXPECT_EQ(ReadAll(path), "time,users\nsecond\nfirst\n");
}

// A page rewritten in place whose old length is mostly a hole (a sparse
// file, which the board's account can make): the blanks go in pieces, so
// no write, and no buffer, is much larger than the new page; and the room
// the holes need is asked before the screen is begun, so that on a disk
// without it the run and --check both end with 101, every file as it was.
size_t g_largest_write = 0;
bool g_small_disk = false;

TEST(OutputSet, ASparsePageInPlaceIsPaddedInPiecesAndAsksForItsRoom) {
  OutputBoard b(Way::kInPlace);
  constexpr off_t kOld = 8 << 20;
  SystemCalls calls = RealSystemCalls();
  calls.write = [](int fd, const void* bytes, size_t count) {
    g_largest_write = std::max(g_largest_write, count);
    return RealSystemCalls().write(fd, bytes, count);
  };
  calls.fstatvfs = [](int fd, struct statvfs* fs) {
    const int done = RealSystemCalls().fstatvfs(fd, fs);
    if (done == 0 && g_small_disk) fs->f_bfree = fs->f_bavail = (1 << 20) / fs->f_frsize;
    return done;
  };
  const ScopedSystemCalls scoped(calls);
  for (const bool small_disk : {true, false}) {
    for (const RunMode mode : {RunMode::kCheck, RunMode::kWrite}) {
      b.Reset();
      ASSERT_EQ(::truncate(b.board.Path(kOutputPage).c_str(), kOld), 0);
      const OutputBoard::Contents before = b.Read();
      g_small_disk = small_disk;
      g_largest_write = 0;
      const RunOutcome outcome = b.Run({}, {}, mode);
      const std::string what = std::string(small_disk ? "small disk" : "room") +
                               (mode == RunMode::kCheck ? ", --check" : "");
      if (small_disk || mode == RunMode::kCheck) {
        EXPECT_EQ(outcome.status, small_disk ? 101 : 0) << what;
        EXPECT_EQ(Differ(b.Read(), before), "") << what;
        if (small_disk) {
          // The full file system, what it has and what the file needs, and
          // how much to free.
          ASSERT_GE(outcome.notes.size(), 2u) << what;
          std::smatch m;
          const std::string& had = outcome.notes[outcome.notes.size() - 2];
          ASSERT_TRUE(std::regex_search(
              had, m, std::regex(" has 1024 KiB free for [a-z]+, and the file needs ([0-9]+) KiB")))
              << had;
          const long needed = std::stol(m[1]);
          EXPECT_GT(needed, 8000) << had;
          EXPECT_EQ(
              outcome.notes.back().rfind(
                  "to mend: free at least " + std::to_string(needed - 1024) + " KiB there (df -h ",
                  0),
              0u)
              << outcome.notes.back();
        }
        continue;
      }
      ASSERT_EQ(outcome.status, 0) << what;
      const std::string page = *b.Read().at(kOutputPage);
      EXPECT_LT(page.size(), 1u << 20) << what;  // cut to the new page
      EXPECT_LE(g_largest_write, page.size() + 64 * 1024) << what;
    }
  }
}

}  // namespace
}  // namespace tvx::testing

namespace tvx::testing {
namespace {

// A failure names the system call that failed, before the system's
// reason; a full disk met by a write says where to free room.
TEST(OutputSet, AFailureNamesTheCallThatFailed) {
  OutputBoard b(Way::kRenamed);
  const struct {
    Fault fault;
    int status;
    std::string reason;
  } cases[] = {
      {{Op::write, 1, ENOSPC}, 101, "write: No space left on device"},
      {{Op::fsync, 1, EIO}, 162, "fsync: Input/output error"},
      {{Op::renameat, 1, EIO}, 162, "rename: Input/output error"},
  };
  for (const auto& c : cases) {
    b.Reset();
    const RunOutcome outcome = b.Run(c.fault);
    EXPECT_EQ(outcome.status, c.status) << c.reason;
    EXPECT_EQ(outcome.reason, c.reason);
  }
  b.Reset();
  const RunOutcome full = b.Run({Op::write, 1, ENOSPC});
  ASSERT_FALSE(full.notes.empty());
  EXPECT_EQ(full.notes.back().rfind("to mend: free room on the file system of ", 0), 0u)
      << full.notes.back();
}

// A template another process keeps growing (a sparse file extended faster
// than it is read), driven through the call table: each read of it first
// adds more to it. The run reads it as it was when it opened it, and ends.
int g_template_reads = 0;
std::string g_template;

TEST(OutputSet, ATemplateThatKeepsGrowingIsReadAsItWasWhenOpened) {
  OutputBoard b(Way::kRenamed);
  g_template = b.board.Screen("TVXFRAME.ANS");
  WriteAll(g_template, "|LC of |TU local\r\n");
  g_template_reads = 0;
  SystemCalls calls = RealSystemCalls();
  calls.read = [](int fd, void* buffer, size_t count) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096] = {};
    if (::readlink(link, target, sizeof target - 1) > 0 && g_template == target &&
        ++g_template_reads < 1000) {
      const int grow = ::open(g_template.c_str(), O_WRONLY | O_APPEND);
      const std::string more(64 * 1024, 'G');
      EXPECT_EQ(::write(grow, more.data(), more.size()), static_cast<ssize_t>(more.size()));
      ::close(grow);
    }
    return RealSystemCalls().read(fd, buffer, count);
  };
  RunOutcome outcome;
  {
    const ScopedSystemCalls scoped(calls);
    outcome = b.Run();
  }
  EXPECT_EQ(outcome.status, 0);
  EXPECT_LE(g_template_reads, 4);
  EXPECT_EQ(ReadAll(b.board.Screen("TVX.ANS")), "1 of 3 local\r\n");
}

}  // namespace
}  // namespace tvx::testing
