/*
 * Turns what a path walk found into an open File and moves bytes through its descriptor. The
 * overloads that take a path run a walk and pass its result to those that take a Walked, which
 * check the outcome and take over the descriptor with the device, inode and size already seen.
 * Reads, writes and seeks share the kernel's file offset, and at_start_ records that it is still
 * 0. TryOpenReadWrite returns an errno for a file it refuses, while OpenReadOnly and the transfers
 * raise their failures.
 */
#include "runtime/files/file.h"

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/path_walk.h"
#include "runtime/files/space.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

// What a walk that found nothing answers an open: why its folder is
// missing, or ENOENT for the file itself.
int MissingError(const Walked& walked) {
  return walked.folder_missing != 0 ? walked.folder_missing : ENOENT;
}

// The file a walk opened, or why there is none.
int Opened(Walked& walked) {
  if (!walked.exists) return MissingError(walked);
  if (walked.open_error != 0) return walked.open_error;
  // A walk that only looks also sets exists but opens nothing, so its result must not come here.
  if (!walked.file.valid()) throw std::logic_error(walked.shown + ": walked without its open");
  return 0;
}

}  // namespace

bool HasNoWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The source is left with fd -1, so its destructor closes nothing, and without a known identity or
// size.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      identity_(other.identity_),
      identity_known_(std::exchange(other.identity_known_, false)),
      at_start_(std::exchange(other.at_start_, false)),
      size_at_open_(std::exchange(other.size_at_open_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor it is about to keep.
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

File File::Adopt(Walked& walked) {
  // The File owns the descriptor from here, so every later refusal closes it on return.
  File file(walked.file.Release(), walked.shown);
  file.identity_ = {walked.st.st_dev, walked.st.st_ino};
  file.identity_known_ = true;
  file.size_at_open_ = static_cast<uint64_t>(walked.st.st_size);
  file.at_start_ = true;
  return file;
}

int File::TryOpenReadWrite(Walked& walked, File& out, struct stat* opened, Access access) {
  if (const int err = Opened(walked); err != 0) return err;
  File file = Adopt(walked);
  const struct stat& st = walked.st;  // of what was opened
  // Tested on the mode because root may write whatever the bits say: 0444 is refused, 0464 passes.
  if (HasNoWriteBits(st.st_mode)) return EACCES;
  // The empty path asks about the open descriptor itself, so a file renamed into its place
  // meanwhile cannot change the answer.
  if (access == Access::kAskOnly && RetryInterrupted([&] {
                                      return Sys().faccessat(file.fd(), "", R_OK | W_OK,
                                                             AT_EACCESS | AT_EMPTY_PATH);
                                    }) != 0) {
    return errno;
  }
  if (opened != nullptr) *opened = st;
  // Set only on success; a descriptor that out held before is closed by the move.
  out = std::move(file);
  return 0;
}

File File::OpenReadOnly(Walked& walked, CallSite where) {
  // Handled ahead of Opened, whose bare errno would lose the separate exit statuses for a missing
  // folder and a missing file.
  if (!walked.exists) {
    Fail(walked.folder_missing != 0 ? ExitStatus::kPathNotFound : ExitStatus::kFileNotFound,
         walked.shown, ErrorText(MissingError(walked)), where);
  }
  if (const int err = Opened(walked); err != 0) {
    if (err == kNotRegularFile && S_ISDIR(walked.st.st_mode)) {
      Fail(ExitStatus::kAccessDenied, walked.shown, "is a folder", where);
    }
    FailErrno(err, walked.shown.c_str(), where);
  }
  return Adopt(walked);
}

int File::TryOpenReadWrite(const std::string& path, File& out) {
  Walked walked = Walker().OpenFile(AT_FDCWD, "", path, O_RDWR);
  return TryOpenReadWrite(walked, out);
}

File File::OpenReadOnly(const std::string& path, CallSite where) {
  Walked walked = Walker().OpenFile(AT_FDCWD, "", path, O_RDONLY, where);
  return OpenReadOnly(walked, where);
}

File::Identity File::identity(CallSite where) {
  // The fstat below is not remembered, so a file opened without a walk is asked on each call.
  if (identity_known_) return identity_;
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd_, &st); }) != 0)
    FailCall("fstat", errno, name_, where);
  return {st.st_dev, st.st_ino};
}

size_t File::ReadUpTo(void* buffer, size_t count, CallSite where) {
  at_start_ = false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // A short read goes on where it stopped: of 10 bytes wanted and 4 read, the next call asks for 6
  // at bytes + 4. An end of file leaves the result below count.
  while (done < count) {
    const ssize_t n = Sys().read(fd_, bytes + done, count - done);
    if (n < 0) {
      if (RetryAfter(errno)) continue;
      FailCall("read", errno, name_, where);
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
      if (errno == ENOSPC) FailDiskFullAt("write", name_, where);
      FailCall("write", errno, name_, where);
    }
    // With bytes still to write, a result of 0 would otherwise repeat this loop without end.
    if (n == 0) FailDiskFullAt("write", name_, where);
    done += static_cast<size_t>(n);
  }
}

void File::Seek(uint64_t offset, CallSite where) {
  if (offset == 0 && at_start_) return;
  // Stays false even after a seek to 0, so only the first such seek on a freshly opened file is
  // skipped.
  at_start_ = false;
  if (RetryInterrupted([&] { return Sys().lseek(fd_, static_cast<off_t>(offset), SEEK_SET); }) <
      0) {
    FailCall("lseek", errno, name_, where);
  }
}

// Asks the system each time, so it sees growth that size_at_open does not.
uint64_t File::Size(CallSite where) {
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd_, &st); }) != 0) {
    FailCall("fstat", errno, name_, where);
  }
  return static_cast<uint64_t>(st.st_size);
}

void File::Sync(CallSite where) {
  if (RetryInterrupted([&] { return Sys().fsync(fd_); }) != 0)
    FailCall("fsync", errno, name_, where);
}

void File::Close(CallSite where) {
  // Cleared before the close, so the destructor does not close the same number again when a
  // failure is raised.
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports EINTR: no retry.
  if (Sys().close(fd) != 0 && errno != EINTR) FailCall("close", errno, name_, where);
}

}  // namespace tvx
