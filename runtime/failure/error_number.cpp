/*
 * Turns an errno into a failure's number and words, and raises it. FailErrno and FailCall both go
 * through ErrorNumber and ErrorText, which each test kNotRegularFile first: it is no errno, so the
 * table has no row for it.
 */
#include "runtime/failure/error_number.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/failure/failure.h"

namespace tvx {
namespace {

// One errno and its failure number; several errnos may share a number, but an errno needs only one
// row, as the first match wins.
struct Mapping {
  int err;
  int number;
};

// Device errors are 150 + n with n from the classic list: 0 write-protected,
// 1 unknown unit, 2 drive not ready, 6 seek error, 7 unknown media,
// 10 write fault, 11 read fault, 12 general failure.
constexpr int kFile = Code(ExitStatus::kFileNotFound);
constexpr int kPath = Code(ExitStatus::kPathNotFound);
constexpr int kFiles = Code(ExitStatus::kTooManyFiles);
constexpr int kDenied = Code(ExitStatus::kAccessDenied);
constexpr int kFull = Code(ExitStatus::kDiskFull);
constexpr int kDevice = Code(ExitStatus::kDeviceError);
// EROFS gives 150 + 0 = 150, and EIO 150 + 12 = 162, the same number as kGeneralFailure.
constexpr Mapping kTable[] = {
    {ENOENT, kFile},
    {ENOTDIR, kPath},
    {ENAMETOOLONG, kPath},
    {ELOOP, kPath},
    {EMFILE, kFiles},
    {ENFILE, kFiles},
    {EACCES, kDenied},
    {EPERM, kDenied},
    {EISDIR, kDenied},
    {ETXTBSY, kDenied},
    {EEXIST, kDenied},
    {ENOSPC, kFull},
    {EDQUOT, kFull},
    {EFBIG, kFull},
    {EROFS, kDevice + 0},
    {ENXIO, kDevice + 1},
    {ENODEV, kDevice + 1},
    {ENOMEDIUM, kDevice + 2},
    {EBUSY, kDevice + 2},
    {ESPIPE, kDevice + 6},
    {EMEDIUMTYPE, kDevice + 7},
    {EIO, kDevice + 12},
    {ENOMEM, Code(ExitStatus::kNoMemory)},
};

}  // namespace

int ErrorNumber(int err) {
  if (err == kNotRegularFile) return kDenied;
  for (const Mapping& m : kTable) {
    if (m.err == err) return m.number;
  }
  // An errno without a row, such as EINVAL, ends here.
  return kGeneralFailure;
}

std::string ErrorText(int err) {
  if (err == kNotRegularFile) return "not a regular file";
  return std::strerror(err);
}

void FailErrno(int err, const char* path, CallSite where) {
  // A null path goes on as an empty one.
  Fail(ErrorNumber(err), path != nullptr ? path : "", ErrorText(err), where);
}

// With call "write" and ENOSPC, the number is 101 and the reason starts with "write: ".
void FailCall(const char* call, int err, const std::string& path, CallSite where) {
  Fail(ErrorNumber(err), path, std::string(call) + ": " + ErrorText(err), where);
}

}  // namespace tvx
