#include "runtime/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/failure.h"
#include "runtime/signals.h"

namespace tvx {
namespace {

// Designated initializers, in the order of the declaration: a call added to
// the table but not here is a compile error in the project's GCC builds
// (missing-field-initializers), not a null pointer.
const SystemCalls kReal = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .fsync = ::fsync,
    .close = ::close,
    .fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); },
    .stat = [](const char* path, struct stat* st) { return ::stat(path, st); },
    .lstat = [](const char* path, struct stat* st) { return ::lstat(path, st); },
    .readlink = ::readlink,
    .faccessat = ::faccessat,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .ftruncate = ::ftruncate,
    .flock = ::flock,
    .rename = ::rename,
    .unlink = ::unlink,
    .mkostemp = ::mkostemp,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .mmap = ::mmap,
    .munmap = ::munmap,
};

SystemCalls g_table = kReal;

}  // namespace

bool RetryAfter(int err) {
  if (err != EINTR) return false;
  if (BreakRequested()) throw Stop(255);
  return true;
}

SystemCalls& Sys() { return g_table; }
const SystemCalls& RealSystemCalls() { return kReal; }

}  // namespace tvx
