#include "runtime/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tvx {
namespace {

int Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

const SystemCalls kReal = {
    Open, ::read, ::write, ::lseek, ::fsync, ::close, Fstat, Stat, ::fchmod, ::rename, ::unlink,
};

SystemCalls g_table = kReal;

}  // namespace

SystemCalls& Sys() { return g_table; }
const SystemCalls& RealSystemCalls() { return kReal; }

}  // namespace tvx
