#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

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
  if (Sys().lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (Sys().realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Short whatever the screen is called, so that a name near the file
// system's limit still has room for its temporary file.
std::string TemporaryTemplate(const std::string& path) {
  return DirectoryOf(path) + kTemporaryPrefix + "XXXXXX";
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void SyncDirectory(const std::string& path, CallSite where) {
  const std::string dir = DirectoryOf(path).empty() ? "." : DirectoryOf(path);
  const int fd = RetryInterrupted(
      [&] { return Sys().open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) FailErrno(errno, dir.c_str(), where);
  File directory(fd);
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
  mode_t mode = 0666 & ~CurrentUmask();  // a new file: the usual mode under the umask
  if (RetryInterrupted([&] { return Sys().stat(target_.c_str(), &st); }) == 0) {
    if (S_ISDIR(st.st_mode) || HasNoWriteBits(st.st_mode)) Fail(5, where);
    if (RetryInterrupted([&] {
          return Sys().faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS);
        }) != 0) {
      FailErrno(errno, target_.c_str(), where);  // EACCES 5, EROFS 150
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    FailErrno(errno, target_.c_str(), where);
  }

  std::string name = TemporaryTemplate(target_);
  {
    TerminationBlock block;
    const int fd = RetryInterrupted([&] { return Sys().mkostemp(name.data(), O_CLOEXEC); });
    if (fd < 0) FailErrno(errno, name.c_str(), where);
    temporary_ = name;
    file_ = File(fd);
    pending_.path = name;
    pending_.active = true;
    SetPendingFile(temporary_.c_str());
  }
  // The temporary file starts private (0600); give it the screen's mode.
  if (RetryInterrupted([&] { return Sys().fchmod(file_.fd(), mode); }) != 0) {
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
