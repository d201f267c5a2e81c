#pragma once
// Translation of the system's errno values into the failure numbers that
// the programs report and exit with.
#include <string>

#include "runtime/failure/call_site.h"
#include "runtime/failure/exit_status.h"

namespace tvx {

// The failure number of every errno without one of its own.
inline constexpr int kGeneralFailure = Code(ExitStatus::kGeneralFailure);

// Not an errno: an input or a screen that is a pipe, a device or a folder
// where a regular file must be. Failure 5, as access denied.
inline constexpr int kNotRegularFile = 0x10000;

// The failure number for err. (A missing folder on a path is 3: the walk
// to the file tells it, path_walk.h.)
int ErrorNumber(int err);

// The system's reason for err, as strerror gives it.
std::string ErrorText(int err);

// Raises the failure for err, naming path (which may be null) in its cause.
[[noreturn]] void FailErrno(int err, const char* path = nullptr, CallSite where = CallSite());
// The same for a system call that failed, named in the cause before the
// system's reason: "PATH: write: No space left on device".
[[noreturn]] void FailCall(const char* call, int err, const std::string& path,
                           CallSite where = CallSite());

}  // namespace tvx
