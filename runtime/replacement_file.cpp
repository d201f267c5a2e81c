#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/diagnostics.h"
#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/path_guard.h"
#include "runtime/signals.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows, then ELOOP

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderName(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  return dir.empty() ? "." : dir;
}

// Follows a chain of symbolic links at path to its end, which need not
// exist: a dangling link is written through, as an open that creates the
// file would do.
std::string ResolveLinks(const std::string& path, CallSite where) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    char target[PATH_MAX];
    const ssize_t n =
        RetryInterrupted([&] { return Sys().readlink(current.c_str(), target, sizeof target); });
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return current;  // not a link, or nothing there
      FailErrno(errno, current.c_str(), where);
    }
    if (hops == kMaxLinks) FailErrno(ELOOP, current.c_str(), where);
    const std::string next(target, static_cast<size_t>(n));
    current = next[0] == '/' ? next : DirectoryOf(current) + next;
  }
}

bool IsTemporaryName(const char* name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0 || std::strlen(name) != prefix + 6) {
    return false;
  }
  for (const char* p = name + prefix; *p != '\0'; ++p) {
    const bool alnum = (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file.
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat by_name{};
  struct stat by_fd{};
  return Sys().lstat(name.c_str(), &by_name) == 0 && Sys().fstat(fd, &by_fd) == 0 &&
         SameInode(by_name, by_fd);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

void RemoveLeftoverTemporaries(const std::string& folder) {
  const std::string dir = folder.empty() ? "." : folder;
  DIR* listing = Sys().opendir(dir.c_str());
  if (listing == nullptr) return;
  const std::string prefix = folder.empty() ? std::string() : folder;
  while (const dirent* entry = Sys().readdir(listing)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const std::string name = prefix + entry->d_name;
    const int fd = Sys().open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat st{};
    // A run that is writing it holds the lock; a killed run holds none.
    if (Sys().fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        Sys().flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(name, fd)) {
      Sys().unlink(name.c_str());
    }
    Sys().close(fd);
  }
  Sys().closedir(listing);
}

ReplacementFile::ReplacementFile(const std::string& path, CallSite where)
    : target_((GuardPath(path, where), ResolveLinks(path, where))) {
  struct stat st{};
  if (RetryInterrupted([&] { return Sys().lstat(target_.c_str(), &st); }) != 0) {
    if (errno != ENOENT) FailErrno(errno, target_.c_str(), where);
    CreateTemporary(nullptr, where);  // a new screen
    return;
  }
  // Only a regular file is replaced: never a folder, a pipe or a device.
  if (!S_ISREG(st.st_mode)) {
    Fail(5, target_, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", where);
  }
  if (HasNoWriteBits(st.st_mode)) Fail(5, target_, "is read-only", where);
  if (RetryInterrupted([&] {
        return Sys().faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS);
      }) != 0) {
    FailErrno(errno, target_.c_str(), where);  // EACCES 5, EROFS 150
  }
  const std::string folder = FolderName(target_);
  const int folder_access = RetryInterrupted(
      [&] { return Sys().faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS); });
  if (folder_access != 0 && errno != EACCES) FailErrno(errno, folder.c_str(), where);
  in_place_ = folder_access != 0 || st.st_nlink > 1;
  if (!in_place_) {
    CreateTemporary(&st, where);
    return;
  }
  const int fd = RetryInterrupted([&] {
    return Sys().open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  });
  if (fd < 0) FailErrno(errno, target_.c_str(), where);
  file_ = File(fd, target_);
}

void ReplacementFile::CreateTemporary(const struct stat* old, CallSite where) {
  RemoveLeftoverTemporaries(DirectoryOf(target_));
  for (;;) {
    // Short whatever the screen is called, so that a name near the file
    // system's limit still leaves room for it.
    std::string name = DirectoryOf(target_) + kTemporaryPrefix + "XXXXXX";
    int fd = -1;
    {
      TerminationBlock block;
      fd = RetryInterrupted([&] { return Sys().mkostemp(name.data(), O_CLOEXEC); });
      if (fd < 0) {
        const int err = errno;
        Fail(ErrorNumber(err, name.c_str()), target_, ErrorText(err), where);
      }
      temporary_ = name;
      file_ = File(fd, target_);
      pending_.path = name;
      pending_.active = true;
      SetPendingFile(temporary_.c_str());
    }
    if (RetryInterrupted([&] { return Sys().flock(fd, LOCK_EX); }) != 0) {
      FailErrno(errno, name.c_str(), where);
    }
    // Another run's clean-up may have taken the file before it was locked;
    // then the name is no longer this run's to remove.
    struct stat by_name{};
    struct stat by_fd{};
    if (RetryInterrupted([&] { return Sys().fstat(fd, &by_fd); }) != 0) {
      FailErrno(errno, target_.c_str(), where);
    }
    if (RetryInterrupted([&] { return Sys().lstat(name.c_str(), &by_name); }) != 0 && errno != ENOENT) {
      FailErrno(errno, name.c_str(), where);
    }
    if (SameInode(by_name, by_fd)) break;
    pending_.active = false;
    SetPendingFile(nullptr);
    file_ = File();
  }
  if (old != nullptr) {
    // Root keeps the board account's screen the board account's; others
    // may not give a file away, and keep what they may.
    if (RetryInterrupted([&] { return Sys().fchown(file_.fd(), old->st_uid, old->st_gid); }) != 0 &&
        errno != EPERM) {
      FailErrno(errno, target_.c_str(), where);
    }
  }
  // The temporary file starts private (0600); give it the screen's mode, or
  // for a new screen the usual one under the umask. After fchown, which may
  // clear the set-id bits.
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  if (RetryInterrupted([&] { return Sys().fchmod(file_.fd(), mode); }) != 0) {
    FailErrno(errno, target_.c_str(), where);
  }
}

ReplacementFile::Pending::~Pending() {
  if (!active) return;
  TerminationBlock block;
  // Retried by hand: a destructor may not end the run on a break.
  while (Sys().unlink(path.c_str()) != 0 && errno == EINTR) {
  }
  SetPendingFile(nullptr);
}

void ReplacementFile::Begin(CallSite where) {
  if (!in_place_) return;
  if (RetryInterrupted([&] { return Sys().ftruncate(file_.fd(), 0); }) != 0) {
    FailErrno(errno, target_.c_str(), where);
  }
}

void ReplacementFile::Commit(CallSite where) {
  file_.Sync(where);
  if (in_place_) {
    file_.Close(where);
    return;
  }
  {
    TerminationBlock block;
    // Renamed while still open and locked, so that no clean-up takes it.
    if (RetryInterrupted([&] { return Sys().rename(temporary_.c_str(), target_.c_str()); }) != 0) {
      FailErrno(errno, target_.c_str(), where);
    }
    pending_.active = false;
    SetPendingFile(nullptr);
  }
  // The new screen is in place: what follows cannot take it back.
  try {
    file_.Close(where);
  } catch (const Failure&) {
    Diagnose("warning: " + target_ + ": closing the new screen failed");
  }
  const std::string folder = FolderName(target_);
  const int fd = RetryInterrupted(
      [&] { return Sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) {
    Diagnose("warning: " + folder + ": cannot open the folder to sync the new name: " +
             std::strerror(errno));
    return;
  }
  // Some file systems cannot sync a folder (EINVAL); the rename stands anyway.
  if (RetryInterrupted([&] { return Sys().fsync(fd); }) != 0 && errno != EINVAL) {
    Diagnose("warning: " + folder + ": syncing the folder failed: " + std::strerror(errno));
  }
  Sys().close(fd);
}

}  // namespace tvx
