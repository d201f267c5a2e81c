#include "runtime/files/space.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "runtime/failure/error_number.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {

void AskRoom(int folder, const std::string& shown, uint64_t final_size, uint64_t grows,
             CallSite where) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      final_size > limit.rlim_cur) {
    FailErrno(EFBIG, shown.c_str(), where);
  }
  struct statvfs fs {};
  if (RetryInterrupted([&] { return Sys().fstatvfs(folder, &fs); }) != 0) return;
  const uint64_t block = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  if (block == 0) return;
  const uint64_t needed = (grows + block - 1) / block;
  const uint64_t free_blocks = Sys().geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
  if (needed > free_blocks) FailErrno(ENOSPC, shown.c_str(), where);
}

}  // namespace tvx
