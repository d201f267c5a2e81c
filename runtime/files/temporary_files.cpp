#include "runtime/files/temporary_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "runtime/files/folder_listing.h"
#include "runtime/kernel/descriptor.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

// Whether the name in folder still leads to the open file.
bool NameLeadsTo(int folder, const char* name, int fd) {
  struct stat by_name {};
  struct stat by_fd {};
  return Sys().fstatat(folder, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
         Sys().fstat(fd, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
         by_name.st_ino == by_fd.st_ino;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || name.size() != kTemporaryNameLength) return false;
  for (const char c : name.substr(sizeof kTemporaryPrefix - 1)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

std::string TemporaryName() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // No entropy yet (early boot): the clock and the process will do, as
    // the name need only be unused, which O_EXCL checks.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32);
    for (unsigned char& r : random)
      r = static_cast<unsigned char>((x = x * 6364136223846793005u + 1) >> 56);
  }
  std::string name = kTemporaryPrefix;
  for (const unsigned char r : random) name += kChars[r % (sizeof kChars - 1)];
  return name;
}

void RemoveLeftoverTemporaries(int folder, const std::vector<File::Identity>& keep) {
  const Descriptor list_fd(Sys().openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!list_fd.valid()) return;
  FolderListing listing(list_fd.get());
  for (std::string_view entry; listing.Next(entry);) {
    if (!IsTemporaryName(entry)) continue;
    const std::string held(entry);  // the buffer is the listing's
    const char* name = held.c_str();
    const int fd = Sys().openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat st {};
    // A run that is writing it holds the lock; a killed run holds none.
    const auto kept = [&] {
      return std::find(keep.begin(), keep.end(), File::Identity{st.st_dev, st.st_ino}) !=
             keep.end();
    };
    if (Sys().fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !kept() &&
        Sys().flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(folder, name, fd)) {
      Sys().unlinkat(folder, name, 0);
    }
    Sys().close(fd);
  }
}

}  // namespace tvx
