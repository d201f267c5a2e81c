#include "runtime/files/appended_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/files/hard_link_rule.h"
#include "runtime/files/space.h"
#include "runtime/kernel/descriptor.h"
#include "runtime/kernel/system_calls.h"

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

void AppendLine(Walked& target, std::string_view header, std::string_view line, CallSite where) {
  const struct stat folder = Checked(target, false, where);
  const int folder_fd = target.folder.get();
  const char* name = target.name.c_str();
  const bool made = !target.exists;
  Descriptor fd = std::move(target.file);
  if (made) {
    fd = Descriptor(RetryInterrupted([&] {
      return Sys().openat(folder_fd, name, kAppendFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    }));
    if (!fd.valid()) FailErrno(errno, target.shown.c_str(), where);
  }
  // Its size now, just before the write, which a short write is cut back to.
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().fstat(fd.get(), &st); }) != 0) {
    FailErrno(errno, target.shown.c_str(), where);
  }
  CheckHardLinks(target.shown, st, folder, where);
  // One write: the header too, for a file that holds nothing yet.
  std::string bytes = st.st_size == 0 ? std::string(header) : std::string();
  bytes += line;
  const ssize_t n =
      RetryInterrupted([&] { return Sys().write(fd.get(), bytes.data(), bytes.size()); });
  if (n != static_cast<ssize_t>(bytes.size())) {
    const int err = n < 0 ? errno : ENOSPC;
    // Whole lines only: what a short write left goes again.
    RetryInterrupted([&] { return Sys().ftruncate(fd.get(), st.st_size); });
    if (made && st.st_size == 0) Sys().unlinkat(folder_fd, name, 0);
    FailErrno(err, target.shown.c_str(), where);
  }
  if (RetryInterrupted([&] { return Sys().fsync(fd.get()); }) != 0) {
    FailErrno(errno, target.shown.c_str(), where);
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
  AskAppendRoom(target, header, line, where);
  return "a line would be appended";
}

}  // namespace tvx
