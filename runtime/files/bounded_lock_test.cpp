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

TEST(LockHolder, NamesAProcessThatHoldsTheLockNow) {
  testing::TempDir dir;
  testing::WriteAll(dir / "screen", "old");
  // The taker: a child that locks the file, hands the descriptor to a
  // grandchild, and ends; the grandchild holds the lock until told to go.
  int go[2], told[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(told), 0);
  const pid_t taker = ::fork();
  if (taker == 0) {
    const int fd = ::open((dir / "screen").c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    const pid_t holder = ::fork();
    if (holder == 0) {
      char byte;
      (void)!::read(go[0], &byte, 1);
      ::_exit(0);
    }
    (void)!::write(told[1], &holder, sizeof holder);
    ::_exit(0);
  }
  pid_t holder = 0;
  ASSERT_EQ(::read(told[0], &holder, sizeof holder), static_cast<ssize_t>(sizeof holder));
  int status = 0;
  ASSERT_EQ(::waitpid(taker, &status, 0), taker);
  const int fd = ::open((dir / "screen").c_str(), O_RDONLY);
  ASSERT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // still held, by the grandchild
  const std::string named = LockHolder(fd);
  EXPECT_EQ(named.rfind("pid " + std::to_string(holder) + " (", 0), 0u) << named;
  EXPECT_EQ(named.find("pid " + std::to_string(taker)), std::string::npos) << named;
  (void)!::write(go[1], "x", 1);
  ::waitpid(holder, &status, 0);
  ::close(fd);
  for (const int p : {go[0], go[1], told[0], told[1]}) ::close(p);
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
    int go[2], told[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    // The taker locks the file; it holds it itself, or hands it to a child
    // and ends.
    const pid_t taker = ::fork();
    if (taker == 0) {
      const int fd = ::open((dir / "screen").c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      const pid_t holder = taker_ends ? ::fork() : ::getpid();
      if (holder == 0 || !taker_ends) {
        if (!taker_ends) (void)!::write(told[1], &holder, sizeof holder);
        char byte;
        (void)!::read(go[0], &byte, 1);
        ::_exit(0);
      }
      (void)!::write(told[1], &holder, sizeof holder);
      ::_exit(0);
    }
    pid_t holder = 0;
    ASSERT_EQ(::read(told[0], &holder, sizeof holder), static_cast<ssize_t>(sizeof holder));
    int status = 0;
    if (taker_ends) {
      ASSERT_EQ(::waitpid(taker, &status, 0), taker);
    }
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
      EXPECT_EQ(named.rfind("pid " + std::to_string(taker) + " (", 0), 0u) << named;
      EXPECT_TRUE(named.ends_with(", which took the lock")) << named;
    }
    (void)!::write(go[1], "x", 1);
    ::waitpid(holder, &status, 0);
    if (!taker_ends) ::waitpid(taker, &status, 0);
    ::close(fd);
    for (const int p : {go[0], go[1], told[0], told[1]}) ::close(p);
  }
}

}  // namespace
}  // namespace tvx
