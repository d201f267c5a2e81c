// The configuration, host and user records read from any file bytes of any
// size, served from memory through the system call table.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "config/config_record.h"
#include "console/console.h"
#include "console/headless_terminal.h"
#include "generator/census.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "generator/load_host_config.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/kernel/system_calls.h"

namespace {

constexpr int kFd = 1000;
const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_offset = 0;

// The calls the reads make, served from memory; every other call fails
// with ENOSYS, so that a new use shows at once. The table is made from the
// one list of calls, each from the member of Memory of the same name: a
// call added to the list and not here fails the build.
template <typename R, typename... A>
R Unused(A...) {
  errno = ENOSYS;
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return -1;
  }
}

struct Memory {
  static int openat(int, const char*, int, mode_t) {
    g_offset = 0;
    return kFd;
  }
  static constexpr auto openat2 = Unused<int, int, const char*, const struct open_how*>;
  static ssize_t read(int, void* buffer, size_t count) {
    const size_t n = std::min(count, g_size - std::min(g_offset, g_size));
    std::memcpy(buffer, g_data + g_offset, n);
    g_offset += n;
    return static_cast<ssize_t>(n);
  }
  static ssize_t write(int, const void*, size_t count) { return static_cast<ssize_t>(count); }
  static off_t lseek(int, off_t offset, int) {
    g_offset = static_cast<size_t>(offset);
    return offset;
  }
  static int fsync(int) { return 0; }
  static int close(int) { return 0; }
  static int fstat(int, struct stat* st) {
    *st = {};
    st->st_mode = S_IFREG | 0644;
    st->st_size = static_cast<off_t>(g_size);
    return 0;
  }
  // Every name is the one file, as spelled: no folder is ever listed.
  static int fstatat(int fd, const char*, struct stat* st, int) { return fstat(fd, st); }
  static constexpr auto fstatvfs = Unused<int, int, struct statvfs*>;
  static constexpr auto readlinkat = Unused<ssize_t, int, const char*, char*, size_t>;
  static constexpr auto faccessat = Unused<int, int, const char*, int, int>;
  static constexpr auto fchmod = Unused<int, int, mode_t>;
  static constexpr auto fchown = Unused<int, int, uid_t, gid_t>;
  static constexpr auto ftruncate = Unused<int, int, off_t>;
  static constexpr auto flock = Unused<int, int, int>;
  static constexpr auto renameat = Unused<int, int, const char*, int, const char*>;
  static constexpr auto unlinkat = Unused<int, int, const char*, int>;
  static constexpr auto getdents64 = Unused<ssize_t, int, void*, size_t>;
  // No mapping of memory served files: the census takes the read path.
  static void* mmap(void*, size_t, int, int, int, off_t) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  static constexpr auto munmap = Unused<int, void*, size_t>;
  static constexpr auto madvise = Unused<int, void*, size_t, int>;
  static constexpr auto flistxattr = Unused<ssize_t, int, char*, size_t>;
  static constexpr auto fgetxattr = Unused<ssize_t, int, const char*, void*, size_t>;
  static constexpr auto fsetxattr = Unused<int, int, const char*, const void*, size_t, int>;
  static constexpr auto getcwd = Unused<char*, char*, size_t>;
  static constexpr auto realpath = Unused<char*, const char*, char*>;
  static mode_t umask(mode_t) { return 022; }
  static uid_t geteuid() { return 1000; }  // not root: no switch of account
  static constexpr auto getpwuid_r = Unused<int, uid_t, passwd*, char*, size_t, passwd**>;
  static constexpr auto getgrouplist = Unused<int, const char*, gid_t, gid_t*, int*>;
  static constexpr auto getgrgid_r = Unused<int, gid_t, group*, char*, size_t, group**>;
  static constexpr auto setgroups = Unused<int, size_t, const gid_t*>;
  static constexpr auto setgid = Unused<int, gid_t>;
  static constexpr auto setuid = Unused<int, uid_t>;
  static constexpr auto capget = Unused<int, __user_cap_header_struct*, __user_cap_data_struct*>;
  static constexpr auto capset =
      Unused<int, __user_cap_header_struct*, const __user_cap_data_struct*>;
  static constexpr auto prctl =
      Unused<int, int, unsigned long, unsigned long, unsigned long, unsigned long>;
  static constexpr auto nanosleep = Unused<int, const struct timespec*, struct timespec*>;
};

const tvx::SystemCalls kMemory = {
#define TVX_MEMORY_CALL(name, result, parameters) .name = Memory::name,
    TVX_SYSTEM_CALLS(TVX_MEMORY_CALL)
#undef TVX_MEMORY_CALL
};

int FailureOf(void (*body)()) {
  try {
    body();
  } catch (const tvx::Failure& f) {
    return f.number();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_data = data;
  g_size = size;
  const tvx::ScopedSystemCalls memory(kMemory);

  // TVX.CFG: 30 bytes or failure 100; a record survives decoding whole.
  const int config_failure = FailureOf([] {
    tvx::File file;
    if (tvx::File::TryOpenReadWrite("TVX.CFG", file) != 0) std::abort();
    const tvx::ConfigRecord record = tvx::ReadConfig(file);
    if (std::memcmp(tvx::EncodeConfig(record).data(), g_data, 30) != 0) std::abort();
    if (record.OutputName.size() > 12 || record.AreaCode.size() > 3) std::abort();
    if (!tvx::SameConfig(record, tvx::DecodeConfig(tvx::EncodeConfig(record)))) std::abort();
  });
  if (config_failure != (g_size < 30 ? 100 : 0)) std::abort();

  // CONFIG.BBS: any size is read; the directories come from the record.
  tvx::HeadlessTerminal terminal;
  tvx::Console console(terminal);
  console.Open();
  tvx::HostPaths paths("");
  const tvx::BoardFolder board = tvx::OpenBoardFolder(paths.BbsFolder());
  const tvx::HostDirectories dirs =
      tvx::LoadHostConfig(console, paths, board, tvx::Walker(board.trust));
  if (dirs.DataDir.size() > 255 || dirs.ScreenDir.size() > 255) std::abort();

  // USER.LST: failure 100 exactly when the file is empty or ends in a
  // partial record; otherwise every later record is counted once at most.
  tvx::Census census;
  const bool partial = g_size == 0 || g_size % tvx::kUserRecordSize != 0;
  try {
    tvx::File users;
    if (tvx::File::TryOpenReadWrite("USER.LST", users) != 0) std::abort();
    census = tvx::CountUsers(
        users, std::string_view(reinterpret_cast<const char*>(data), std::min<size_t>(size, 3)));
    if (partial) std::abort();
  } catch (const tvx::Failure& f) {
    if (f.number() != 100 || !partial) std::abort();
  }
  const int64_t records = static_cast<int64_t>(g_size / tvx::kUserRecordSize);
  if (census.LocalCount + census.DistantCount != census.TotalUsers) std::abort();
  if (census.TotalUsers > std::max<int64_t>(records - 1, 0)) std::abort();

  return 0;
}
