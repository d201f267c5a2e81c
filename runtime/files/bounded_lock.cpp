#include "runtime/files/bounded_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/folder_listing.h"
#include "runtime/kernel/each_line.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

// Reads the small file at path (a /proc entry) into buffer; "" when it
// cannot be read.
std::string_view ReadSmall(const char* path, char* buffer, size_t size) {
  const int fd = Sys().openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return {};
  const ssize_t n = RetryInterrupted([&] { return Sys().read(fd, buffer, size); });
  Sys().close(fd);
  return n > 0 ? std::string_view(buffer, static_cast<size_t>(n)) : std::string_view();
}

}  // namespace

long LockLineHolder(const char* line, dev_t dev, ino_t ino) {
  if (std::strstr(line, "->") != nullptr) return 0;
  long id = 0;
  char kind[16], mode[16], access[16];
  long pid = 0;
  unsigned major_number = 0, minor_number = 0;
  unsigned long inode = 0;
  if (std::sscanf(line, "%ld: %15s %15s %15s %ld %x:%x:%lu", &id, kind, mode, access, &pid,
                  &major_number, &minor_number, &inode) != 8) {
    return 0;
  }
  const bool same = major_number == major(dev) && minor_number == minor(dev) && inode == ino;
  return same && pid > 0 ? pid : 0;
}

namespace {

// Whether process pid holds a lock on dev:ino: a descriptor of its shares
// the open file that the lock is on, which its fdinfo tells with a lock
// line. /proc/locks names the process that took a lock, which may have
// ended, or whose pid another process now has.
// unreadable, when set, says that its fdinfo could not be read (another
// account's process, to an account that is not root).
bool Holds(std::string_view pid, dev_t dev, ino_t ino, bool* unreadable = nullptr) {
  const std::string fdinfo = "/proc/" + std::string(pid) + "/fdinfo";
  const int folder = RetryInterrupted([&] {
    return Sys().openat(AT_FDCWD, fdinfo.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  });
  if (folder < 0) {
    if (unreadable != nullptr) *unreadable = errno == EACCES || errno == EPERM;
    return false;
  }
  bool holds = false;
  FolderListing listing(folder);
  for (std::string_view name; !holds && listing.Next(name);) {
    if (name.empty() || name[0] == '.') continue;
    const std::string path = fdinfo + "/" + std::string(name);
    EachLine(path.c_str(), [&](std::string_view line) {
      if (line.starts_with("lock:")) {
        line.remove_prefix(5);
        while (!line.empty() && (line[0] == '\t' || line[0] == ' ')) line.remove_prefix(1);
        holds = LockLineHolder(std::string(line).c_str(), dev, ino) != 0;
      }
      return !holds;
    });
  }
  Sys().close(folder);
  return holds;
}

// "pid 812 (less, bob's)": the process's name and account, as far as /proc
// shows them.
std::string Describe(std::string_view pid) {
  const std::string proc = "/proc/" + std::string(pid);
  char comm[64];
  std::string_view name = ReadSmall((proc + "/comm").c_str(), comm, sizeof comm);
  if (!name.empty() && name.back() == '\n') name.remove_suffix(1);
  std::string holder = "pid " + std::string(pid);
  struct stat owner {};
  const bool owned = Sys().fstatat(AT_FDCWD, proc.c_str(), &owner, 0) == 0;
  if (!name.empty() || owned) {
    holder += " (";
    holder += name;
    if (owned) holder += std::string(name.empty() ? "" : ", ") + AccountName(owner.st_uid) + "'s";
    holder += ")";
  }
  return holder;
}

bool IsPid(std::string_view name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string LockHolder(int fd) {
  struct stat st {};
  if (Sys().fstat(fd, &st) != 0) return "another process";
  // The process that took the lock, when it still holds it.
  long taker = 0;
  EachLine("/proc/locks", [&](std::string_view line) {
    taker = LockLineHolder(std::string(line).c_str(), st.st_dev, st.st_ino);
    return taker == 0;
  });
  bool unreadable = false;
  if (taker != 0 && Holds(std::to_string(taker), st.st_dev, st.st_ino, &unreadable)) {
    return Describe(std::to_string(taker));
  }
  // Its descriptors are not this account's to read: the process that took
  // the lock is named as such, while it is there (a pid that has ended
  // names nobody, or another process).
  struct stat taker_st {};
  if (unreadable &&
      Sys().fstatat(AT_FDCWD, ("/proc/" + std::to_string(taker)).c_str(), &taker_st, 0) == 0) {
    return Describe(std::to_string(taker)) + ", which took the lock";
  }
  // Else those that hold it now: every process whose descriptors /proc
  // shows, a few named at most.
  constexpr int kMaxNamed = 4;
  std::string holders;
  int found = 0;
  const std::string self = std::to_string(::getpid());
  const int proc = RetryInterrupted(
      [&] { return Sys().openat(AT_FDCWD, "/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (proc >= 0) {
    FolderListing listing(proc);
    for (std::string_view name; found < kMaxNamed && listing.Next(name);) {
      if (!IsPid(name) || name == self || !Holds(name, st.st_dev, st.st_ino)) continue;
      holders += (found++ == 0 ? "" : " and ") + Describe(name);
    }
    Sys().close(proc);
  }
  return found > 0 ? holders : "another process";
}

void LockWithinBound(int fd, const std::string& shown, CallSite where) {
  for (int tries = 1;; ++tries) {
    if (RetryInterrupted([&] { return Sys().flock(fd, LOCK_EX | LOCK_NB); }) == 0) return;
    if (errno != EWOULDBLOCK) FailErrno(errno, shown.c_str(), where);
    if (tries == kLockTries) break;
    const timespec pause{0, kLockPauseMs * 1000 * 1000};
    RetryInterrupted([&] { return Sys().nanosleep(&pause, nullptr); });
  }
  Fail(ExitStatus::kAccessDenied, shown,
       "locked by " + LockHolder(fd) + ", which held it for " +
           std::to_string(kLockTries * kLockPauseMs / 1000) +
           " seconds: nothing written; end that process, or let it finish, and run again",
       where);
}

}  // namespace tvx
