#include "runtime/error_number.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/failure.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

// One errno and the number reported for it; several errnos may share a number.
struct Mapping {
  int err;
  int number;
};

// Device errors are 150 + n with n from the classic list: 0 write-protected,
// 1 unknown unit, 2 drive not ready, 6 seek error, 7 unknown media,
// 10 write fault, 11 read fault, 12 general failure.
constexpr Mapping kTable[] = {
    {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3},  {ELOOP, 3},   {EMFILE, 4},   {ENFILE, 4},
    {EACCES, 5},   {EPERM, 5},    {EISDIR, 5},        {ETXTBSY, 5}, {EEXIST, 5},   {ENOSPC, 101},
    {EDQUOT, 101}, {EFBIG, 101},  {EROFS, 150},       {ENXIO, 151}, {ENODEV, 151}, {ENOMEDIUM, 152},
    {EBUSY, 152},  {ESPIPE, 156}, {EMEDIUMTYPE, 157}, {EIO, 162},
};

}  // namespace

int ErrorNumber(int err) {
  if (err == kNotRegularFile) return 5;
  for (const Mapping& m : kTable) {
    if (m.err == err) return m.number;
  }
  return kGeneralFailure;
}

std::string ErrorText(int err) {
  if (err == kNotRegularFile) return "not a regular file";
  return std::strerror(err);
}

// Takes err as an argument, so the caller must save errno before any call that could change it.
void FailErrno(int err, const char* path, CallSite where) {
  Fail(ErrorNumber(err), path != nullptr ? path : "", ErrorText(err), where);
}

}  // namespace tvx
