// Who holds a lock, as the lock message names it: the process that took
// it while it still holds it; once that one is gone, the process that holds
// it now through a descriptor it was handed, never the pid of the one that
// ended (which another process may have by then).
#include "runtime/files/bounded_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "runtime/kernel/system_calls.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// A lock on path taken by a child process, the taker, and held until
// Release: by the taker itself, or, with hand_over, by a grandchild the
// taker hands its descriptor to before it ends (reaped here, so that the
// taker is gone).
class HeldLock {
 public:
  HeldLock(const std::string& path, bool hand_over) {
    EXPECT_EQ(::pipe(go_), 0);
    EXPECT_EQ(::pipe(told_), 0);
    taker_ = ::fork();
    if (taker_ == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      const pid_t holder = hand_over ? ::fork() : ::getpid();
      if (holder != 0) (void)!::write(told_[1], &holder, sizeof holder);
      if (hand_over && holder != 0) ::_exit(0);
      char byte;
      (void)!::read(go_[0], &byte, 1);
      ::_exit(0);
    }
    EXPECT_EQ(::read(told_[0], &holder_, sizeof holder_), static_cast<ssize_t>(sizeof holder_));
    int status = 0;
    if (hand_over) {
      EXPECT_EQ(::waitpid(taker_, &status, 0), taker_);
    }
  }
  ~HeldLock() {
    (void)!::write(go_[1], "x", 1);
    int status = 0;
    ::waitpid(holder_, &status, 0);
    if (holder_ != taker_) ::waitpid(taker_, &status, 0);
    for (const int p : {go_[0], go_[1], told_[0], told_[1]}) ::close(p);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  pid_t taker() const { return taker_; }
  pid_t holder() const { return holder_; }

 private:
  int go_[2] = {-1, -1}, told_[2] = {-1, -1};
  pid_t taker_ = -1, holder_ = -1;
};

TEST(LockHolder, NamesAProcessThatHoldsTheLockNow) {
  testing::TempDir dir;
  testing::WriteAll(dir / "screen", "old");
  // The taker hands the descriptor to a grandchild and ends; the grandchild
  // holds the lock.
  const HeldLock held(dir / "screen", true);
  const int fd = ::open((dir / "screen").c_str(), O_RDONLY);
  ASSERT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // still held, by the grandchild
  const std::string named = LockHolder(fd);
  EXPECT_EQ(named.rfind("pid " + std::to_string(held.holder()) + " (", 0), 0u) << named;
  EXPECT_EQ(named.find("pid " + std::to_string(held.taker())), std::string::npos) << named;
  ::close(fd);
}

// Where no process's descriptors may be read (another account's, to the
// board's account): the process that took the lock is named while it is
// there, and one that has ended never.
TEST(LockHolder, NamesTheTakerWhenNoDescriptorsMayBeRead) {
  SystemCalls calls = RealSystemCalls();
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    if (std::string(name).ends_with("/fdinfo")) {
      errno = EACCES;
      return -1;
    }
    return RealSystemCalls().openat(folder, name, flags, mode);
  };
  testing::TempDir dir;
  testing::WriteAll(dir / "screen", "old");
  for (const bool taker_ends : {false, true}) {
    const HeldLock held(dir / "screen", taker_ends);
    const int fd = ::open((dir / "screen").c_str(), O_RDONLY);
    ASSERT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    std::string named;
    {
      const ScopedSystemCalls scoped(calls);
      named = LockHolder(fd);
    }
    if (taker_ends) {
      EXPECT_EQ(named, "another process");
    } else {
      EXPECT_EQ(named.rfind("pid " + std::to_string(held.taker()) + " (", 0), 0u) << named;
      EXPECT_TRUE(named.ends_with(", which took the lock")) << named;
    }
    ::close(fd);
  }
}

}  // namespace
}  // namespace tvx
