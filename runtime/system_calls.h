#pragma once
// Every file-system call of both programs goes through this table, so that
// tests can make any call fail, or raise a signal, at a chosen moment.
// (The signal handlers call unlink directly: they may not go through a
// table that a test has replaced.)
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace tvx {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*faccessat)(int dir_fd, const char* path, int mode, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*ftruncate)(int fd, off_t length);
  int (*flock)(int fd, int operation);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*mkostemp)(char* name_template, int flags);
  DIR* (*opendir)(const char* path);
  dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  int (*munmap)(void* address, size_t length);
};

// The table in force; starts as the real system calls.
SystemCalls& Sys();
// The real system calls, for a test to fall back on.
const SystemCalls& RealSystemCalls();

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
