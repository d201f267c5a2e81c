#include "runtime/files/appended_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/bounded_lock.h"
#include "runtime/files/file.h"
#include "runtime/files/folder_sync.h"
#include "runtime/files/hard_link_rule.h"
#include "runtime/files/space.h"
#include "runtime/kernel/descriptor.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"

namespace tvx {
namespace {

// What both the append and its plan check first: a folder that is there,
// and a regular file at the name, if any, that opened; and that folder's
// own look. A plan's walk opens the file for reading: one that this
// account may write but not read is asked about by name instead.
struct stat Checked(const Walked& target, bool plan, CallSite where) {
  if (target.folder_missing != 0) {
    Fail(ExitStatus::kPathNotFound, target.shown, ErrorText(target.folder_missing), where);
  }
  if (target.open_error == kNotRegularFile) {
    Fail(ExitStatus::kAccessDenied, target.shown,
         S_ISDIR(target.st.st_mode) ? "is a folder" : "not a regular file", where);
  }
  const bool by_name = plan && target.open_error == EACCES;
  if (target.open_error != 0 && !by_name) {
    FailErrno(target.open_error, target.shown.c_str(), where);
  }
  if (target.exists && !target.file.valid() && !by_name) {
    throw std::logic_error(target.shown + ": walked without its open");
  }
  struct stat folder {};
  if (RetryInterrupted(
          [&] { return Sys().fstatat(target.folder.get(), "", &folder, AT_EMPTY_PATH); }) != 0) {
    FailErrno(errno, target.shown.c_str(), where);
  }
  return folder;
}

// Room for what the append adds to the file as the walk found it.
void AskAppendRoom(const Walked& target, std::string_view header, std::string_view line,
                   CallSite where) {
  const uint64_t size = target.exists ? static_cast<uint64_t>(target.st.st_size) : 0;
  const uint64_t grows = (size == 0 ? header.size() : 0) + line.size();
  AskRoom(target.folder.get(), target.shown, size + grows, grows, where);
}

// A new file is made in the folder: it must let this account write.
void AskCreate(const Walked& target, CallSite where) {
  if (RetryInterrupted([&] {
        return Sys().faccessat(target.folder.get(), ".", W_OK | X_OK, AT_EACCESS);
      }) != 0) {
    FailErrno(errno, target.shown.c_str(), where);
  }
}

}  // namespace

void CheckAppend(const Walked& target, std::string_view header, std::string_view line,
                 CallSite where) {
  const struct stat folder = Checked(target, false, where);
  if (target.exists) {
    CheckHardLinks(target.shown, target.st, folder, where);
  } else {
    AskCreate(target, where);
  }
  AskAppendRoom(target, header, line, where);
}

void LockForAppend(const Walked& target, CallSite where) {
  if (target.exists && target.file.valid()) LockWithinBound(target.file.get(), target.shown, where);
}

namespace {

// The file to append to: the walk's, or made now; one that another run
// made since the walk is taken as that run left it. made says which.
Descriptor OpenForAppend(Walked& target, bool& made, CallSite where) {
  made = false;
  if (target.exists) return std::move(target.file);
  const int folder = target.folder.get();
  const char* name = target.name.c_str();
  Descriptor fd(RetryInterrupted([&] {
    return Sys().openat(folder, name, kAppendFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
  }));
  if (fd.valid()) {
    made = true;
    return fd;
  }
  if (errno != EEXIST) FailErrno(errno, target.shown.c_str(), where);
  fd = Descriptor(RetryInterrupted([&] {
    return Sys().openat(folder, name, kAppendFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  }));
  if (!fd.valid()) FailErrno(errno, target.shown.c_str(), where);
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd.get(), &st); }) != 0) {
    FailErrno(errno, target.shown.c_str(), where);
  }
  if (!S_ISREG(st.st_mode))
    Fail(ExitStatus::kAccessDenied, target.shown, "not a regular file", where);
  return fd;
}

// Reads count bytes at offset, or fails.
void ReadAt(int fd, uint64_t offset, char* buffer, size_t count, const std::string& shown,
            CallSite where) {
  if (RetryInterrupted([&] { return Sys().lseek(fd, static_cast<off_t>(offset), SEEK_SET); }) < 0) {
    FailErrno(errno, shown.c_str(), where);
  }
  for (size_t done = 0; done < count;) {
    const ssize_t n = RetryInterrupted([&] { return Sys().read(fd, buffer + done, count - done); });
    if (n < 0) FailErrno(errno, shown.c_str(), where);
    if (n == 0) Fail(ExitStatus::kShortRecord, shown, "cut short while it was read", where);
    done += static_cast<size_t>(n);
  }
}

// The size of the file's whole lines: a last line without its line end
// (what a power loss during an append can leave) is cut off, and the cut
// synced before anything is appended after it. Read back from the end in
// pieces, so memory stays flat whatever the file's length.
uint64_t MendTail(int fd, uint64_t size, const std::string& shown, CallSite where) {
  if (size == 0) return 0;
  char piece[4096];
  uint64_t end = size;
  uint64_t cut = 0;
  bool found = false;
  while (end > 0 && !found) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(end, sizeof piece));
    const uint64_t at = end - count;
    ReadAt(fd, at, piece, count, shown, where);
    for (size_t i = count; i > 0; --i) {
      if (piece[i - 1] == '\n') {
        cut = at + i;
        found = true;
        break;
      }
    }
    end = at;
  }
  if (cut == size) return size;
  if (RetryInterrupted([&] { return Sys().ftruncate(fd, static_cast<off_t>(cut)); }) != 0 ||
      RetryInterrupted([&] { return Sys().fsync(fd); }) != 0) {
    FailErrno(errno, shown.c_str(), where);
  }
  Diagnose("warning: " + shown + ": its last " + std::to_string(size - cut) +
           " bytes were no whole line (a write cut short): cut back before the new line");
  return cut;
}

}  // namespace

void AppendLine(Walked& target, std::string_view header, std::string_view line, CallSite where) {
  const struct stat folder = Checked(target, false, where);
  const int folder_fd = target.folder.get();
  bool made = false;
  Descriptor fd = OpenForAppend(target, made, where);
  // Whole lines from two runs at once, and one header.
  LockWithinBound(fd.get(), target.shown, where);
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd.get(), &st); }) != 0) {
    FailErrno(errno, target.shown.c_str(), where);
  }
  CheckHardLinks(target.shown, st, folder, where);
  // Its whole lines, just before the write, which a short write is cut back to.
  const uint64_t size = MendTail(fd.get(), static_cast<uint64_t>(st.st_size), target.shown, where);
  // One write: the header too, for a file that holds nothing yet.
  std::string bytes = size == 0 ? std::string(header) : std::string();
  bytes += line;
  // A line that is not whole, or not known to be on the disk, is taken
  // back: the file as it was, which the failure then says.
  auto take_back = [&](const char* call, int err) {
    RetryInterrupted([&] { return Sys().ftruncate(fd.get(), static_cast<off_t>(size)); });
    if (made && size == 0) Sys().unlinkat(folder_fd, target.name.c_str(), 0);
    if (err == ENOSPC) FailDiskFullAt(call, target.shown, where);
    FailCall(call, err, target.shown, where);
  };
  const ssize_t n =
      RetryInterrupted([&] { return Sys().write(fd.get(), bytes.data(), bytes.size()); });
  if (n != static_cast<ssize_t>(bytes.size())) take_back("write", n < 0 ? errno : ENOSPC);
  if (RetryInterrupted([&] { return Sys().fsync(fd.get()); }) != 0) take_back("fsync", errno);
  // The new file's name, made to last.
  if (made) {
    if (const FolderSync sync = SyncFolder(folder_fd); sync.err != 0) {
      FailErrno(sync.err, target.shown.c_str(), where);
    }
  }
}

std::string PlanAppend(const Walked& target, std::string_view header, std::string_view line,
                       CallSite where) {
  const struct stat folder = Checked(target, true, where);
  if (!target.exists) {
    AskCreate(target, where);
    AskAppendRoom(target, header, line, where);
    return "not there: it would be made, with its header line, and a line appended";
  }
  const int asked = RetryInterrupted([&] {
    return target.file.valid()
               ? Sys().faccessat(target.file.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH)
               : Sys().faccessat(target.folder.get(), target.name.c_str(), W_OK,
                                 AT_EACCESS | AT_SYMLINK_NOFOLLOW);
  });
  if (asked != 0) FailErrno(errno, target.shown.c_str(), where);
  CheckHardLinks(target.shown, target.st, folder, where);
  // The lock the run would take, tried as it tries it and let go at once.
  if (target.file.valid()) {
    LockWithinBound(target.file.get(), target.shown, where);
    RetryInterrupted([&] { return Sys().flock(target.file.get(), LOCK_UN); });
  }
  AskAppendRoom(target, header, line, where);
  return "a line would be appended";
}

}  // namespace tvx
