/*
 * Drops the bytes each write took from the front of the view, so a short write resumes at the next
 * byte.
 */
#include "runtime/write_out.h"

#include <unistd.h>

#include <cerrno>

#include "runtime/signals.h"

namespace tvx {

void WriteOut(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR && !BreakRequested()) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace tvx
