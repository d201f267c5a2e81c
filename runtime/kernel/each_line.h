#pragma once
// A small text file read line by line through a fixed buffer and the call
// table: the account files, /proc/locks. Memory does not grow with the
// file.
#include <fcntl.h>

#include <algorithm>
#include <string_view>

#include "runtime/kernel/system_calls.h"

namespace tvx {

// Reads the file at path line by line through a fixed buffer, giving each
// line (without its end) to take, which returns false to stop. False when
// the file cannot be read, or a line is longer than the buffer.
template <typename Take>
bool EachLine(const char* path, Take take) {
  const int fd = RetryInterrupted(
      [&] { return Sys().openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0) return false;
  char buffer[8192];
  size_t used = 0;
  bool ok = true;
  bool more = true;
  while (ok && more) {
    const ssize_t n =
        RetryInterrupted([&] { return Sys().read(fd, buffer + used, sizeof buffer - used); });
    if (n < 0) {
      ok = false;
      break;
    }
    used += static_cast<size_t>(n);
    const bool end = n == 0;
    size_t start = 0;
    for (size_t i = 0; i < used && more; ++i) {
      if (buffer[i] != '\n') continue;
      more = take(std::string_view(buffer + start, i - start));
      start = i + 1;
    }
    if (!more) break;
    if (end) {
      if (start < used) more = take(std::string_view(buffer + start, used - start));
      break;
    }
    if (start == 0 && used == sizeof buffer) {
      ok = false;  // a line longer than the buffer
      break;
    }
    std::copy(buffer + start, buffer + used, buffer);
    used -= start;
  }
  Sys().close(fd);
  return ok;
}

}  // namespace tvx
