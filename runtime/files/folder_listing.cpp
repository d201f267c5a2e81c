/*
 * Walks the variable-length records of one getdents64 buffer and refills it when they are used up.
 */
#include "runtime/files/folder_listing.h"

#include <dirent.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "runtime/kernel/system_calls.h"

namespace tvx {

bool FolderListing::Next(std::string_view& name) {
  if (at_ >= used_) {
    const ssize_t n =
        RetryInterrupted([&] { return Sys().getdents64(fd_, buffer_, sizeof buffer_); });
    if (n <= 0) {
      error_ = n < 0 ? errno : 0;
      return false;
    }
    used_ = static_cast<size_t>(n);
    at_ = 0;
  }
  // struct linux_dirent64: d_ino, d_off, d_reclen, d_type, d_name.
  const char* entry = buffer_ + at_;
  unsigned short length = 0;
  // Copied out rather than read through a cast pointer, which the aliasing rules forbid.
  std::memcpy(&length, entry + offsetof(dirent64, d_reclen), sizeof length);
  const char* text = entry + offsetof(dirent64, d_name);
  // The view points into buffer_, so a name must be used or copied before the next call, which may
  // refill it.
  name = std::string_view(text, ::strnlen(text, length - offsetof(dirent64, d_name)));
  at_ += length;
  return true;
}

}  // namespace tvx
