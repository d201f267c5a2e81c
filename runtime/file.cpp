#include "runtime/file.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/path_guard.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

int OpenRetrying(const char* path, int flags) {
  return RetryInterrupted([&] { return Sys().open(path, flags | O_NONBLOCK | O_CLOEXEC, 0); });
}

}  // namespace

bool HasNoWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) Sys().close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) Sys().close(fd_);
}

int File::TryOpenReadWrite(const std::string& path, File& out) {
  GuardPath(path);
  const int fd = OpenRetrying(path.c_str(), O_RDWR);
  if (fd < 0) return errno;
  File file(fd, path);
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd, &st); }) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  if (HasNoWriteBits(st.st_mode)) return EACCES;
  out = std::move(file);
  return 0;
}

File File::OpenReadOnly(const std::string& path, CallSite where) {
  GuardPath(path, where);
  const int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) FailErrno(errno, path.c_str(), where);
  File file(fd, path);
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd, &st); }) != 0)
    FailErrno(errno, path.c_str(), where);
  if (!S_ISREG(st.st_mode)) FailErrno(kNotRegularFile, path.c_str(), where);
  return file;
}

File::Identity File::identity(CallSite where) {
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd_, &st); }) != 0)
    FailErrno(errno, name_.c_str(), where);
  return {st.st_dev, st.st_ino};
}

size_t File::ReadUpTo(void* buffer, size_t count, CallSite where) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = Sys().read(fd_, bytes + done, count - done);
    if (n < 0) {
      if (RetryAfter(errno)) continue;
      FailErrno(errno, name_.c_str(), where);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void File::WriteAll(const void* buffer, size_t count, CallSite where) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = Sys().write(fd_, bytes + done, count - done);
    if (n < 0) {
      if (RetryAfter(errno)) continue;
      FailErrno(errno, name_.c_str(), where);
    }
    if (n == 0) Fail(101, name_, "the disk is full: a write stored nothing", where);
    done += static_cast<size_t>(n);
  }
}

void File::Seek(uint64_t offset, CallSite where) {
  if (RetryInterrupted([&] { return Sys().lseek(fd_, static_cast<off_t>(offset), SEEK_SET); }) <
      0) {
    FailErrno(errno, name_.c_str(), where);
  }
}

uint64_t File::Size(CallSite where) {
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd_, &st); }) != 0) {
    FailErrno(errno, name_.c_str(), where);
  }
  return static_cast<uint64_t>(st.st_size);
}

void File::Sync(CallSite where) {
  if (RetryInterrupted([&] { return Sys().fsync(fd_); }) != 0)
    FailErrno(errno, name_.c_str(), where);
}

void File::Close(CallSite where) {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports EINTR: no retry.
  if (Sys().close(fd) != 0 && errno != EINTR) FailErrno(errno, name_.c_str(), where);
}

}  // namespace tvx
