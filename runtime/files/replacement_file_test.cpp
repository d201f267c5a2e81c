#include "runtime/files/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "runtime/failure/failure.h"
#include "runtime/files/bounded_lock.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

int FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

// A whole replacement of path by bytes: its failure's number and reason,
// 0 when it went through.
int Replace(const std::string& path, const std::string& bytes, std::string& reason) {
  try {
    ReplacementFile out(path);
    out.Begin();
    out.file().WriteAll(bytes.data(), bytes.size());
    out.Commit();
  } catch (const Failure& f) {
    reason = f.reason();
    return f.number();
  }
  return 0;
}

TEST(ReplacementFile, ReplacesOnlyOnCommitAndKeepsTheMode) {
  TempDir dir;
  WriteAll(dir / "screen", "old");
  ::chmod((dir / "screen").c_str(), 0640);
  {
    ReplacementFile out(dir / "screen");
    out.Begin();
    out.file().WriteAll("new", 3);
    EXPECT_EQ(ReadAll(dir / "screen"), "old");
    out.Commit();
  }
  EXPECT_EQ(ReadAll(dir / "screen"), "new");
  struct stat st {};
  ::stat((dir / "screen").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"screen"});
}

TEST(ReplacementFile, LeavesTheOldFileAndNoTemporaryWithoutCommit) {
  TempDir dir;
  WriteAll(dir / "screen", "old");
  {
    ReplacementFile out(dir / "screen");
    out.file().WriteAll("partial", 7);
    EXPECT_TRUE(Exists(out.temporary_path()));
  }
  EXPECT_EQ(ReadAll(dir / "screen"), "old");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"screen"});
}

TEST(ReplacementFile, FailsAsCreatingTheNameWould) {
  TempDir dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  WriteAll(dir / "locked", "keep");
  ::chmod((dir / "locked").c_str(), 0444);  // no write bit: read-only even for root

  EXPECT_EQ(FailureOf([&] { ReplacementFile out(dir / "missing/screen"); }), 3);
  EXPECT_EQ(FailureOf([&] { ReplacementFile out(dir / "folder"); }), 5);
  EXPECT_EQ(FailureOf([&] { ReplacementFile out(dir / "locked"); }), 5);
  EXPECT_EQ(ReadAll(dir / "locked"), "keep");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder", "locked"}));
}

TEST(ReplacementFile, ANewFileGetsTheUsualModeUnderTheUmask) {
  TempDir dir;
  const mode_t old_mask = ::umask(027);
  {
    ReplacementFile out(dir / "fresh");
    out.Begin();
    out.Commit();
  }
  ::umask(old_mask);
  struct stat st {};
  ::stat((dir / "fresh").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A screen with a second hard link is rewritten in place, keeping the
// link, only when it is the run's own in a folder no other account may
// write: otherwise the link may be another account's way into a file of
// the run's, and nothing is written.
TEST(ReplacementFile, AHardLinkedScreenIsWrittenOnlyWhenNoOtherAccountCouldHaveLinkedIt) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    mode_t folder_mode;
    uid_t owner;  // of the screen
    int failure;
    std::string reason;
  } kCases[] = {
      {"the run's own, in its own closed folder", 0755, ::geteuid(), 0, ""},
      {"the run's own, in a folder every account may write", 0777, ::geteuid(), 5,
       "has 2 hard links and its folder may be written by other accounts"},
      {"the run's own, in a sticky shared folder", 01777, ::geteuid(), 5,
       "has 2 hard links and its folder may be written by other accounts"},
      {"its group may write the folder", 0775, ::geteuid(), 5,
       "has 2 hard links and its folder may be written by other accounts"},
      {"another account's, in the run's closed folder", 0755, 65534, 5,
       "belongs to nobody and has 2 hard links"},
  };
  for (const auto& c : kCases) {
    // Only root can give a file away (and a run as nobody owns nobody's).
    if (c.owner == 65534 && !root) continue;
    TempDir dir;
    ::mkdir((dir / "screens").c_str(), 0755);
    const std::string screen = dir / "screens/screen";
    WriteAll(screen, "old");
    ::chmod(screen.c_str(), 0666);  // every account may write it: only the rule refuses
    ASSERT_EQ(::link(screen.c_str(), (dir / "other").c_str()), 0);
    ASSERT_EQ(::chown(screen.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    ::chmod((dir / "screens").c_str(), c.folder_mode);
    std::string reason;
    const int failure = Replace(screen, "new", reason);
    EXPECT_EQ(failure, c.failure) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(ReadAll(dir / "other"), c.failure == 0 ? "new" : "old") << c.name;
    EXPECT_EQ(ReadAll(screen), c.failure == 0 ? "new" : "old") << c.name;
  }
}

// The screen's lock, which any account that may read the screen can take,
// is waited for a bounded time, through the call table's pauses.
struct LockSeam {
  static inline int pauses = 0;
  static inline int release_after = -1;  // pauses; -1: never
  static inline int holder = -1;
  static int Pause(const struct timespec*, struct timespec*) {
    if (++pauses == release_after) {
      ::close(holder);
      holder = -1;
    }
    return 0;
  }
};

TEST(ReplacementFile, AHeldLockIsWaitedForABoundedTimeAndItsHolderNamed) {
  for (const int release_after : {3, -1}) {
    TempDir dir;
    WriteAll(dir / "screen", "old");
    ASSERT_EQ(::link((dir / "screen").c_str(), (dir / "other").c_str()), 0);  // in place
    LockSeam::pauses = 0;
    LockSeam::release_after = release_after;
    LockSeam::holder = ::open((dir / "screen").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(LockSeam::holder, LOCK_EX), 0);
    SystemCalls calls = Sys();
    calls.nanosleep = LockSeam::Pause;
    std::string reason;
    int failure = 0;
    {
      const ScopedSystemCalls scoped(calls);
      failure = Replace(dir / "screen", "new", reason);
    }
    if (LockSeam::holder >= 0) ::close(LockSeam::holder);
    if (release_after > 0) {
      EXPECT_EQ(failure, 0) << reason;
      EXPECT_EQ(LockSeam::pauses, release_after);
      EXPECT_EQ(ReadAll(dir / "screen"), "new");
      continue;
    }
    EXPECT_EQ(failure, 5);
    EXPECT_EQ(LockSeam::pauses, kLockTries - 1);
    const std::string holder = "locked by pid " + std::to_string(::getpid()) + " (";
    EXPECT_EQ(reason.rfind(holder, 0), 0u) << reason;
    EXPECT_EQ(ReadAll(dir / "screen"), "old");
  }
}

// A temporary file that a killed run left is cleared by the next run on
// either path: atomic, or in place (a screen with a second link).
TEST(ReplacementFile, EitherPathClearsAKilledRunsTemporaryFile) {
  for (const bool in_place : {false, true}) {
    TempDir dir;
    WriteAll(dir / "screen", "old");
    if (in_place) {
      ASSERT_EQ(::link((dir / "screen").c_str(), (dir / "other").c_str()), 0);
    }
    WriteAll(dir / ".tvx-new-Ab12Cd", "a killed run's");
    {
      ReplacementFile out(dir / "screen");
      out.Begin();
      out.file().WriteAll("new", 3);
      out.Commit();
    }
    EXPECT_EQ(ReadAll(dir / "screen"), "new") << in_place;
    const std::vector<std::string> left =
        in_place ? std::vector<std::string>{"other", "screen"} : std::vector<std::string>{"screen"};
    EXPECT_EQ(dir.List(), left) << in_place;
  }
}

// Each step in its one state: out of order, a programming error that says
// so, never a file's failure; the screen stays as it was.
TEST(ReplacementFile, AStepOutOfOrderIsAProgrammingError) {
  TempDir dir;
  WriteAll(dir / "screen", "old");
  const auto error = [](const std::function<void()>& step) -> std::string {
    try {
      step();
    } catch (const std::logic_error& e) {
      return e.what();
    }
    return "";
  };
  {
    ReplacementFile out(dir / "screen");
    EXPECT_EQ(out.state(), ReplacementFile::State::kPlanned);
    EXPECT_EQ(error([&] { out.Commit(); }),
              "programming error: ReplacementFile::Commit called on a replacement planned, not "
              "begun");
    out.Begin();
    EXPECT_EQ(error([&] { out.Begin(); }),
              "programming error: ReplacementFile::Begin called on a replacement begun, not "
              "planned");
    out.file().WriteAll("new", 3);
    out.Commit();
    EXPECT_EQ(out.state(), ReplacementFile::State::kCommitted);
    EXPECT_EQ(error([&] { out.Commit(); }),
              "programming error: ReplacementFile::Commit called on a replacement committed, "
              "not begun");
  }
  EXPECT_EQ(ReadAll(dir / "screen"), "new");
  Walked walked = Walker().OpenFile(AT_FDCWD, "", dir / "screen", ReplacementFile::OpenFlags(true));
  ReplacementFile plan(ReplacementFile::PlanOnly{}, std::move(walked));
  EXPECT_EQ(error([&] { plan.Begin(); }),
            "programming error: ReplacementFile::Begin called on a replacement that is a plan "
            "only, not planned");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"screen"});
}

}  // namespace
}  // namespace tvx
