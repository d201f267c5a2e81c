#include "runtime/kernel/system_calls.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"

// The C library has no wrapper of its own for openat2; a kernel without
// the call answers ENOSYS, and the walker then goes part by part.
static int openat2(int folder, const char* path, const struct open_how* how) {
#ifdef SYS_openat2
  return static_cast<int>(::syscall(SYS_openat2, folder, path, how, sizeof *how));
#else
  (void)folder, (void)path, (void)how;
  errno = ENOSYS;
  return -1;
#endif
}

static int capget(__user_cap_header_struct* header, __user_cap_data_struct* data) {
  return static_cast<int>(::syscall(SYS_capget, header, data));
}
static int capset(__user_cap_header_struct* header, const __user_cap_data_struct* data) {
  return static_cast<int>(::syscall(SYS_capset, header, data));
}

namespace tvx {
namespace {

// Each entry forwards to the system's own function of the same name; a
// generic lambda converts to the table's pointer type.
const SystemCalls kReal = {
#define TVX_REAL_CALL(name, result, parameters) \
  .name = [](auto... arguments) -> result { return ::name(arguments...); },
    TVX_SYSTEM_CALLS(TVX_REAL_CALL)
#undef TVX_REAL_CALL
};

SystemCalls g_table = kReal;

}  // namespace

bool RetryAfter(int err) {
  if (err != EINTR) return false;
  if (BreakRequested()) throw Stop(ExitStatus::kStopped);
  return true;
}

const SystemCalls& Sys() { return g_table; }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls) : saved_(g_table) {
  g_table = calls;
}
ScopedSystemCalls::~ScopedSystemCalls() { g_table = saved_; }
const SystemCalls& RealSystemCalls() { return kReal; }

}  // namespace tvx
