#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/signals.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

// A symbolic link at the name is followed, so the file it leads to is the
// one replaced and the link stays.
std::string ResolveLink(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TemporaryName(const std::string& path, unsigned attempt) {
  static std::mt19937 random(std::random_device{}());
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%d.%u.%08x", static_cast<int>(::getpid()), attempt,
                static_cast<unsigned>(random()));
  return DirectoryOf(path) + "." + base + suffix + ".tmp";
}

void SyncDirectory(const std::string& path, CallSite where) {
  const std::string dir = DirectoryOf(path).empty() ? "." : DirectoryOf(path);
  const int fd = RetryInterrupted(
      [&] { return Sys().open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) FailErrno(errno, dir.c_str(), where);
  File directory(fd, dir);
  // Some file systems cannot sync a directory; the rename stands anyway.
  if (RetryInterrupted([&] { return Sys().fsync(fd); }) != 0 && errno != EINVAL) {
    FailErrno(errno, nullptr, where);
  }
  directory.Close(where);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path, CallSite where)
    : target_(ResolveLink(path)) {
  struct stat st{};
  mode_t mode = 0666;  // a new file gets the usual mode under the umask
  bool exists = false;
  if (RetryInterrupted([&] { return Sys().stat(target_.c_str(), &st); }) == 0) {
    if (S_ISDIR(st.st_mode) || HasNoWriteBits(st.st_mode)) Fail(5, where);
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Fail(5, where);
    mode = st.st_mode & 07777;
    exists = true;
  } else if (errno != ENOENT) {
    FailErrno(errno, target_.c_str(), where);
  }

  for (unsigned attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(target_, attempt);
    TerminationBlock block;
    const int fd = RetryInterrupted(
        [&] { return Sys().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
    if (fd >= 0) {
      temporary_ = name;
      file_ = File(fd, name);
      pending_.path = name;
      pending_.active = true;
      SetPendingFile(temporary_.c_str());
      break;
    }
    if (errno == EEXIST && attempt < 100) continue;
    FailErrno(errno, name.c_str(), where);
  }
  // The umask may have taken bits that the old file had.
  if (exists && RetryInterrupted([&] { return Sys().fchmod(file_.fd(), mode); }) != 0) {
    FailErrno(errno, nullptr, where);
  }
}

ReplacementFile::Pending::~Pending() {
  if (!active) return;
  TerminationBlock block;
  Sys().unlink(path.c_str());
  SetPendingFile(nullptr);
}

void ReplacementFile::Commit(CallSite where) {
  file_.Sync(where);
  file_.Close(where);
  {
    TerminationBlock block;
    if (RetryInterrupted([&] { return Sys().rename(temporary_.c_str(), target_.c_str()); }) != 0) {
      FailErrno(errno, target_.c_str(), where);
    }
    pending_.active = false;
    SetPendingFile(nullptr);
  }
  SyncDirectory(target_, where);
}

}  // namespace tvx
