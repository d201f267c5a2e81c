#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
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

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file.
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat by_name {};
  struct stat by_fd {};
  return Sys().lstat(name.c_str(), &by_name) == 0 && Sys().fstat(fd, &by_fd) == 0 &&
         SameInode(by_name, by_fd);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Whether name (without folder) is one of this program's temporary names.
bool IsTemporaryName(const char* name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
      std::strlen(name) != kTemporaryNameLength) {
    return false;
  }
  for (const char* p = name + prefix; *p != '\0'; ++p) {
    const bool alnum =
        (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

void RemoveLeftoverTemporaries(const std::string& folder, const std::vector<File::Identity>& keep) {
  const std::string dir = folder.empty() ? "." : folder;
  DIR* listing = Sys().opendir(dir.c_str());
  if (listing == nullptr) return;
  const std::string prefix = folder.empty() ? std::string() : folder;
  while (const dirent* entry = Sys().readdir(listing)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const std::string name = prefix + entry->d_name;
    const int fd = Sys().open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat st {};
    // A run that is writing it holds the lock; a killed run holds none.
    const auto kept = [&] {
      return std::find(keep.begin(), keep.end(), File::Identity{st.st_dev, st.st_ino}) !=
             keep.end();
    };
    if (Sys().fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !kept() &&
        Sys().flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(name, fd)) {
      Sys().unlink(name.c_str());
    }
    Sys().close(fd);
  }
  Sys().closedir(listing);
}

ReplacementFile::ReplacementFile(const std::string& path, std::vector<File::Identity> in_use,
                                 CallSite where)
    : target_((GuardPath(path, where), ResolveLinks(path, where))), in_use_(std::move(in_use)) {
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().lstat(target_.c_str(), &st); }) != 0) {
    if (errno != ENOENT) FailErrno(errno, target_.c_str(), where);
    CreateTemporary(nullptr, where);  // a new screen
    return;
  }
  in_use_.push_back({st.st_dev, st.st_ino});  // the screen is no left-over
  // Only a regular file is replaced: never a folder, a pipe or a device.
  if (!S_ISREG(st.st_mode)) {
    Fail(5, target_, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", where);
  }
  if (HasNoWriteBits(st.st_mode)) Fail(5, target_, "is read-only", where);
  if (RetryInterrupted(
          [&] { return Sys().faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS); }) != 0) {
    FailErrno(errno, target_.c_str(), where);  // EACCES 5, EROFS 150
  }
  const std::string folder = FolderName(target_);
  const int folder_access = RetryInterrupted(
      [&] { return Sys().faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS); });
  if (folder_access != 0 && errno != EACCES) FailErrno(errno, folder.c_str(), where);
  in_place_ = folder_access != 0 || st.st_nlink > 1;
  if (!in_place_) {
    // A sticky folder lets only the owner of the screen or of the folder
    // (or root) rename over it.
    struct stat dir {};
    if (RetryInterrupted([&] { return Sys().stat(folder.c_str(), &dir); }) != 0) {
      FailErrno(errno, folder.c_str(), where);
    }
    const uid_t self = ::geteuid();
    in_place_ =
        (dir.st_mode & S_ISVTX) != 0 && self != 0 && st.st_uid != self && dir.st_uid != self;
  }
  if (!in_place_) {
    if (CreateTemporary(&st, where)) return;
    // An attribute that cannot be carried over: the screen keeps its own.
    file_ = File();
    pending_.Drop();
    in_place_ = true;
  }
  OpenInPlace(where);
}

void ReplacementFile::OpenInPlace(CallSite where) {
  const int fd = RetryInterrupted([&] {
    return Sys().open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  });
  if (fd < 0) FailErrno(errno, target_.c_str(), where);
  file_ = File(fd, target_);
}

// The old screen's extended attributes (its ACL among them) onto the
// temporary file. A file system without them has none to carry.
bool ReplacementFile::CopyAttributes(CallSite where) {
  std::vector<char> names(1024);
  ssize_t size = 0;
  for (;;) {
    size = RetryInterrupted(
        [&] { return Sys().listxattr(target_.c_str(), names.data(), names.size()); });
    if (size >= 0) break;
    if (errno == ENOTSUP) return true;
    if (errno != ERANGE) FailErrno(errno, target_.c_str(), where);
    names.resize(names.size() * 4);
  }
  std::vector<char> value(4096);
  for (size_t at = 0; at < static_cast<size_t>(size); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    ssize_t length = 0;
    for (;;) {
      length = RetryInterrupted(
          [&] { return Sys().getxattr(target_.c_str(), name, value.data(), value.size()); });
      if (length >= 0) break;
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE) FailErrno(errno, target_.c_str(), where);
      value.resize(value.size() * 4);
    }
    if (length < 0) continue;
    if (RetryInterrupted([&] {
          return Sys().fsetxattr(file_.fd(), name, value.data(), static_cast<size_t>(length), 0);
        }) != 0) {
      return false;
    }
  }
  return true;
}

bool ReplacementFile::CreateTemporary(const struct stat* old, CallSite where) {
  RemoveLeftoverTemporaries(DirectoryOf(target_), in_use_);
  const std::string folder = FolderName(target_);
  pending_.folder = RetryInterrupted(
      [&] { return Sys().open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (pending_.folder < 0) {
    const int err = errno;  // reported as creating the screen would be
    Fail(ErrorNumber(err, target_.c_str()), target_, ErrorText(err), where);
  }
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
      SetPendingFile(pending_.folder, BaseName(name).c_str());
    }
    if (RetryInterrupted([&] { return Sys().flock(fd, LOCK_EX); }) != 0) {
      FailErrno(errno, name.c_str(), where);
    }
    // Another run's clean-up may have taken the file before it was locked;
    // then the name is no longer this run's to remove.
    struct stat by_name {};
    struct stat by_fd {};
    if (RetryInterrupted([&] { return Sys().fstat(fd, &by_fd); }) != 0) {
      FailErrno(errno, target_.c_str(), where);
    }
    if (RetryInterrupted([&] { return Sys().lstat(name.c_str(), &by_name); }) != 0 &&
        errno != ENOENT) {
      FailErrno(errno, name.c_str(), where);
    }
    if (SameInode(by_name, by_fd)) break;
    pending_.active = false;
    SetPendingFile(-1, nullptr);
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
  return old == nullptr || CopyAttributes(where);
}

void ReplacementFile::Pending::Drop() {
  if (active) {
    TerminationBlock block;
    // Retried by hand: a destructor may not end the run on a break.
    while (Sys().unlink(path.c_str()) != 0 && errno == EINTR) {
    }
    active = false;
    SetPendingFile(-1, nullptr);
  }
  if (folder >= 0) Sys().close(folder);
  folder = -1;
}

ReplacementFile::Pending::~Pending() { Drop(); }

void ReplacementFile::Begin(CallSite where) {
  if (!in_place_) return;
  // Held until the close after the sync: another run waits, then truncates
  // and writes its own whole screen, never a mix of the two.
  if (RetryInterrupted([&] { return Sys().flock(file_.fd(), LOCK_EX); }) != 0) {
    FailErrno(errno, target_.c_str(), where);
  }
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
    SetPendingFile(-1, nullptr);
  }
  pending_.Drop();  // closes the folder; nothing left to remove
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
    Diagnose("warning: " + folder +
             ": cannot open the folder to sync the new name: " + std::strerror(errno));
    return;
  }
  // Some file systems cannot sync a folder (EINVAL); the rename stands anyway.
  if (RetryInterrupted([&] { return Sys().fsync(fd); }) != 0 && errno != EINVAL) {
    Diagnose("warning: " + folder + ": syncing the folder failed: " + std::strerror(errno));
  }
  Sys().close(fd);
}

}  // namespace tvx
