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
#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/system_calls.h"

namespace {

constexpr int kFd = 1000;
const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_offset = 0;

// Calls the reads never make fail, so that a new use shows at once.
template <typename R, typename... A>
R Unused(A...) {
  errno = ENOSYS;
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return -1;
  }
}

const tvx::SystemCalls kMemory = {
    .open = [](const char*, int, mode_t) { g_offset = 0; return kFd; },
    .read = [](int, void* buffer, size_t count) {
      const size_t n = std::min(count, g_size - std::min(g_offset, g_size));
      std::memcpy(buffer, g_data + g_offset, n);
      g_offset += n;
      return static_cast<ssize_t>(n);
    },
    .write = [](int, const void*, size_t count) { return static_cast<ssize_t>(count); },
    .lseek = [](int, off_t offset, int) { g_offset = static_cast<size_t>(offset); return offset; },
    .fsync = [](int) { return 0; },
    .close = [](int) { return 0; },
    .fstat = [](int, struct stat* st) {
      *st = {};
      st->st_mode = S_IFREG | 0644;
      st->st_size = static_cast<off_t>(g_size);
      return 0;
    },
    .stat = [](const char*, struct stat*) { errno = ENOENT; return -1; },
    .lstat = [](const char*, struct stat*) { errno = ENOENT; return -1; },
    .readlink = Unused<ssize_t, const char*, char*, size_t>,
    .faccessat = Unused<int, int, const char*, int, int>,
    .fchmod = Unused<int, int, mode_t>,
    .fchown = Unused<int, int, uid_t, gid_t>,
    .ftruncate = Unused<int, int, off_t>,
    .flock = Unused<int, int, int>,
    .rename = Unused<int, const char*, const char*>,
    .unlink = Unused<int, const char*>,
    .mkostemp = Unused<int, char*, int>,
    // No folder to list: every name is looked up as it stands.
    .opendir = [](const char*) -> DIR* { errno = ENOENT; return nullptr; },
    .readdir = Unused<dirent*, DIR*>,
    .closedir = Unused<int, DIR*>,
    // No mapping of memory served files: the census takes the read path.
    .mmap = [](void*, size_t, int, int, int, off_t) { errno = ENODEV; return MAP_FAILED; },
    .munmap = Unused<int, void*, size_t>,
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
  tvx::Sys() = kMemory;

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
  const tvx::HostDirectories dirs = tvx::LoadHostConfig(console, paths);
  if (dirs.DataDir.size() > 255 || dirs.ScreenDir.size() > 255) std::abort();

  // USER.LST: failure 100 exactly when the file is empty or ends in a
  // partial record; otherwise every later record is counted once at most.
  tvx::Census census;
  const bool partial = g_size == 0 || g_size % tvx::kUserRecordSize != 0;
  try {
    tvx::File users;
    if (tvx::File::TryOpenReadWrite("USER.LST", users) != 0) std::abort();
    census = tvx::CountUsers(users, std::string_view(reinterpret_cast<const char*>(data),
                                                     std::min<size_t>(size, 3)));
    if (partial) std::abort();
  } catch (const tvx::Failure& f) {
    if (f.number() != 100 || !partial) std::abort();
  }
  const int64_t records = static_cast<int64_t>(g_size / tvx::kUserRecordSize);
  if (census.LocalCount + census.DistantCount != census.TotalUsers) std::abort();
  if (census.TotalUsers > std::max<int64_t>(records - 1, 0)) std::abort();

  tvx::Sys() = tvx::RealSystemCalls();
  return 0;
}
