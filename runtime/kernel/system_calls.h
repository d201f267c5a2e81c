#pragma once
// Room runtime/kernel/: the system-call table, descriptors, small files
// read line by line, and the signal handlers with the state they share.
// It may include runtime/failure/; every room above it may include it, and
// only tests replace the table (ScopedSystemCalls).

// Every file-system and account call of the programs goes through this
// table, so that tests can make any call fail, or raise a signal, at a
// chosen moment. (The signal handlers call unlinkat directly: they may not
// go through a table that a test has replaced.)
//
// TVX_SYSTEM_CALLS is the one list of the calls: the table, the real
// calls, the fault injector and the fuzzer's memory table are all made
// from it, so a call added here and not given everywhere fails the build.
#include <dirent.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>

#include <cerrno>
#include <cstddef>

namespace tvx {

// X(name, result, (parameter types)); the real call is ::name (openat2,
// capget and capset, which the C library does not declare, go through
// syscall()).
#define TVX_SYSTEM_CALLS(X)                                                        \
  X(openat, int, (int, const char*, int, mode_t))                                  \
  X(openat2, int, (int, const char*, const struct open_how*))                      \
  X(read, ssize_t, (int, void*, size_t))                                           \
  X(write, ssize_t, (int, const void*, size_t))                                    \
  X(lseek, off_t, (int, off_t, int))                                               \
  X(fsync, int, (int))                                                             \
  X(close, int, (int))                                                             \
  X(fstat, int, (int, struct stat*))                                               \
  X(fstatat, int, (int, const char*, struct stat*, int))                           \
  X(fstatvfs, int, (int, struct statvfs*))                                         \
  X(readlinkat, ssize_t, (int, const char*, char*, size_t))                        \
  X(faccessat, int, (int, const char*, int, int))                                  \
  X(fchmod, int, (int, mode_t))                                                    \
  X(fchown, int, (int, uid_t, gid_t))                                              \
  X(ftruncate, int, (int, off_t))                                                  \
  X(flock, int, (int, int))                                                        \
  X(renameat, int, (int, const char*, int, const char*))                           \
  X(unlinkat, int, (int, const char*, int))                                        \
  X(getdents64, ssize_t, (int, void*, size_t))                                     \
  X(mmap, void*, (void*, size_t, int, int, int, off_t))                            \
  X(munmap, int, (void*, size_t))                                                  \
  X(madvise, int, (void*, size_t, int))                                            \
  X(flistxattr, ssize_t, (int, char*, size_t))                                     \
  X(fgetxattr, ssize_t, (int, const char*, void*, size_t))                         \
  X(fsetxattr, int, (int, const char*, const void*, size_t, int))                  \
  X(getcwd, char*, (char*, size_t))                                                \
  X(realpath, char*, (const char*, char*))                                         \
  X(umask, mode_t, (mode_t))                                                       \
  X(geteuid, uid_t, ())                                                            \
  X(getpwuid_r, int, (uid_t, struct passwd*, char*, size_t, struct passwd**))      \
  X(getgrouplist, int, (const char*, gid_t, gid_t*, int*))                         \
  X(getgrgid_r, int, (gid_t, struct group*, char*, size_t, struct group**))        \
  X(setgroups, int, (size_t, const gid_t*))                                        \
  X(setgid, int, (gid_t))                                                          \
  X(setuid, int, (uid_t))                                                          \
  X(capget, int, (__user_cap_header_struct*, __user_cap_data_struct*))             \
  X(capset, int, (__user_cap_header_struct*, const __user_cap_data_struct*))       \
  X(prctl, int, (int, unsigned long, unsigned long, unsigned long, unsigned long)) \
  X(nanosleep, int, (const struct timespec*, struct timespec*))

struct SystemCalls {
#define TVX_SYSTEM_CALL_MEMBER(name, result, parameters) result(*name) parameters;
  TVX_SYSTEM_CALLS(TVX_SYSTEM_CALL_MEMBER)
#undef TVX_SYSTEM_CALL_MEMBER
};

// The number of calls in the table.
#define TVX_SYSTEM_CALL_ONE(name, result, parameters) +1
inline constexpr int kSystemCallCount = 0 TVX_SYSTEM_CALLS(TVX_SYSTEM_CALL_ONE);
#undef TVX_SYSTEM_CALL_ONE

// The table in force; starts as the real system calls.
const SystemCalls& Sys();
// The real system calls, for a test to fall back on.
const SystemCalls& RealSystemCalls();

// For tests only (a test of the layout holds the programs to it): calls put
// in force for its lifetime, and the table before it back on every way out
// of the scope, a failed assertion's included. The one way to change the
// table.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls saved_;
};

// After a call failed: whether it was interrupted and is to be made again.
// A call interrupted by a break ends the run instead, with status 255 and
// no message (Stop).
bool RetryAfter(int err);

// Calls call again for as long as it fails with EINTR: an interrupted call
// is never reported. (Not for close, which Linux does not let retry.)
template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && RetryAfter(errno))) return result;
  }
}

}  // namespace tvx
