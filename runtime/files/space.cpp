/*
 * Checks a planned write against the file-size limit first, then against the free blocks of the
 * folder's file system, and fails at the first that is too small. A shortage of blocks goes on to
 * FailDiskFull in bytes, which words it as notes with a cure. Nothing is reserved, so a write may
 * still meet a full disk after AskRoom returns.
 */
#include "runtime/files/space.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "runtime/accounts/access_messages.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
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
  // Rounded up to whole blocks: with blocks of 4096, growing by 4097 bytes needs 2, and growing by
  // 0 needs none and passes even on a full disk.
  const uint64_t needed = (grows + block - 1) / block;
  const uint64_t free_blocks = Sys().geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
  if (needed > free_blocks) FailDiskFull(shown, needed * block, free_blocks * block, where);
}

void FailDiskFullAt(const char* call, const std::string& shown, CallSite where) {
  const std::string folder = ShellWord(AbsoluteFolderOf(shown));
  Failure failure(ErrorNumber(ENOSPC), Location::Of(where), shown,
                  std::string(call) + ": " + ErrorText(ENOSPC));
  failure.Note(CureText<Cure::kFreeRoom>(folder));
  throw failure;
}

void FailDiskFull(const std::string& shown, uint64_t needed, uint64_t free, CallSite where) {
  const std::string folder = ShellWord(AbsoluteFolderOf(shown));
  auto kib = [](uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; };
  std::vector<std::string> notes;
  if (needed != 0) {
    notes.push_back("the file system of " + folder + " has " + kib(free) + " free for " +
                    AccountName(Sys().geteuid()) + ", and the file needs " + kib(needed));
    // The cure names only the shortfall: 8192 needed with 4096 free asks for 4 KiB. The min keeps
    // the unsigned subtraction from wrapping when free exceeds needed.
    notes.push_back(CureText<Cure::kFreeAtLeast>(kib(needed - std::min(needed, free)), folder));
  } else {
    notes.push_back(CureText<Cure::kFreeRoom>(folder));
  }
  FailErrno(ENOSPC, shown, std::move(notes), where);
}

}  // namespace tvx
