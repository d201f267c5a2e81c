/*
 * Opens regular files found by a path walk and moves bytes through the descriptor until the whole
 * count is done. Opening goes through OpenRetrying and is followed by a second type check on the
 * descriptor itself; TryOpenReadWrite returns an error code where OpenReadOnly throws. A
 * successful open records the identity, the size and the fact that the offset is still 0, which
 * identity and Seek use to spare system calls.
 */
#include "runtime/file.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/path_walk.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

// Opens relative to the walk's folder descriptor, so a folder renamed since the walk does not lead
// elsewhere. O_NOFOLLOW refuses a symbolic link put at the name meanwhile, and O_NONBLOCK keeps
// the open from waiting if a FIFO now stands there.
int OpenRetrying(const Walked& walked, int flags) {
  return RetryInterrupted([&] {
    return Sys().openat(walked.folder.get(), walked.name.c_str(),
                        flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  });
}

// What a walk that found nothing answers an open: why its folder is
// missing, or ENOENT for the file itself.
int MissingError(const Walked& walked) {
  return walked.folder_missing != 0 ? walked.folder_missing : ENOENT;
}

}  // namespace

// Mode 0444 gives true; 0644 gives false, since one write bit of the three is enough.
bool HasNoWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      identity_(other.identity_),
      identity_known_(std::exchange(other.identity_known_, false)),
      at_start_(std::exchange(other.at_start_, false)),
      size_at_open_(std::exchange(other.size_at_open_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor that the object goes on holding.
  if (this != &other) {
    if (fd_ >= 0) Sys().close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    identity_ = other.identity_;
    identity_known_ = std::exchange(other.identity_known_, false);
    at_start_ = std::exchange(other.at_start_, false);
    size_at_open_ = std::exchange(other.size_at_open_, std::nullopt);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) Sys().close(fd_);
}

// Returns 0, an errno or kNotRegularFile. Both out and opened are written only on success, so a
// failed try leaves the caller's File as it was.
int File::TryOpenReadWrite(const Walked& walked, File& out, struct stat* opened, Access access) {
  if (!walked.exists) return MissingError(walked);
  // Not opened at all unless the walk found a regular file: opening a
  // device may act on it.
  if (!S_ISREG(walked.st.st_mode)) return kNotRegularFile;
  // Asking opens for reading only and later checks write permission by faccessat.
  const bool ask = access == Access::kAskOnly;
  const int fd = OpenRetrying(walked, ask ? O_RDONLY : O_RDWR);
  if (fd < 0) return errno;
  // From here the local File owns fd, and each early return closes it. The errno returned is read
  // before that close runs.
  File file(fd, walked.shown);
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd, &st); }) != 0) return errno;
  // The name may have come to mean another file between the walk and the open.
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  // A privileged account can open a 0444 file for writing, so a successful open does not settle
  // this.
  if (HasNoWriteBits(st.st_mode)) return EACCES;
  // The empty path with AT_EMPTY_PATH asks about the open descriptor, and AT_EACCESS judges by the
  // effective ids, as an open would.
  if (ask && RetryInterrupted([&] {
               return Sys().faccessat(fd, "", R_OK | W_OK, AT_EACCESS | AT_EMPTY_PATH);
             }) != 0) {
    return errno;
  }
  if (opened != nullptr) *opened = st;
  file.identity_ = {st.st_dev, st.st_ino};
  file.identity_known_ = true;
  file.size_at_open_ = static_cast<uint64_t>(st.st_size);
  file.at_start_ = true;
  out = std::move(file);
  return 0;
}

File File::OpenReadOnly(const Walked& walked, CallSite where) {
  if (!walked.exists) {
    Fail(walked.folder_missing != 0 ? ExitStatus::kPathNotFound : ExitStatus::kFileNotFound,
         walked.shown, ErrorText(MissingError(walked)), where);
  }
  if (!S_ISREG(walked.st.st_mode)) FailErrno(kNotRegularFile, walked.shown.c_str(), where);
  const int fd = OpenRetrying(walked, O_RDONLY);
  if (fd < 0) FailErrno(errno, walked.shown.c_str(), where);
  // Owned before fstat, so that a throw below still closes the descriptor.
  File file(fd, walked.shown);
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd, &st); }) != 0)
    FailErrno(errno, walked.shown.c_str(), where);
  if (!S_ISREG(st.st_mode)) FailErrno(kNotRegularFile, walked.shown.c_str(), where);
  file.identity_ = {st.st_dev, st.st_ino};
  file.identity_known_ = true;
  file.size_at_open_ = static_cast<uint64_t>(st.st_size);
  file.at_start_ = true;
  return file;
}

int File::TryOpenReadWrite(const std::string& path, File& out) {
  return TryOpenReadWrite(Walker().Walk(AT_FDCWD, "", path), out);
}

File File::OpenReadOnly(const std::string& path, CallSite where) {
  return OpenReadOnly(Walker().Walk(AT_FDCWD, "", path, where), where);
}

File::Identity File::identity(CallSite where) {
  // When nothing was recorded at open, fstat is asked on each call and its answer is not kept.
  if (identity_known_) return identity_;
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd_, &st); }) != 0)
    FailErrno(errno, name_.c_str(), where);
  return {st.st_dev, st.st_ino};
}

// A result below count means the end of the file: asked for 512 with 300 left, the loop reads 300,
// then gets 0 and returns 300.
size_t File::ReadUpTo(void* buffer, size_t count, CallSite where) {
  // Cleared before the first read, so that a later Seek(0) really moves the offset, even after a
  // failed read.
  at_start_ = false;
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
  at_start_ = false;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = Sys().write(fd_, bytes + done, count - done);
    if (n < 0) {
      if (RetryAfter(errno)) continue;
      FailErrno(errno, name_.c_str(), where);
    }
    // Going round again on 0 could loop for ever, as done would not grow.
    if (n == 0)
      Fail(ExitStatus::kDiskFull, name_, "the disk is full: a write stored nothing", where);
    // After 600 of 1000 bytes, the next write starts at byte 600 and asks for 400.
    done += static_cast<size_t>(n);
  }
}

void File::Seek(uint64_t offset, CallSite where) {
  // Holds only until the first read, write or real seek. Seek does not set the flag again, so a
  // repeated Seek(0) after that calls lseek each time.
  if (offset == 0 && at_start_) return;
  at_start_ = false;
  if (RetryInterrupted([&] { return Sys().lseek(fd_, static_cast<off_t>(offset), SEEK_SET); }) <
      0) {
    FailErrno(errno, name_.c_str(), where);
  }
}

// Asks the system each time, so growth since the open is seen, unlike in size_at_open_.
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
  // Given up before the call, so the destructor does not close the same number again, even when
  // this throws.
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports EINTR: no retry.
  if (Sys().close(fd) != 0 && errno != EINTR) FailErrno(errno, name_.c_str(), where);
}

}  // namespace tvx
