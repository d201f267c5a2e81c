#include "runtime/output/write_out.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/kernel/signals.h"

namespace tvx {
namespace {

void WriteNow(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR && !BreakRequested()) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The held output: its bytes, and for each piece its descriptor and
// length, in the order they came.
constexpr size_t kHeldBytes = 16 * 1024;
constexpr size_t kLongestPiece = kHeldBytes / 4;

struct Held {
  bool on = false;
  bool cut = false;  // some was dropped: the buffer was full
  char bytes[kHeldBytes];
  size_t used = 0;
  struct Piece {
    int fd;
    size_t length;
  } pieces[256];
  size_t count = 0;
};
Held g_held;

// Drops the oldest held piece: the held output keeps the run's last lines,
// which say why it failed and what to do.
void DropOldest() {
  const size_t length = g_held.pieces[0].length;
  std::memmove(g_held.bytes, g_held.bytes + length, g_held.used - length);
  g_held.used -= length;
  std::memmove(g_held.pieces, g_held.pieces + 1, (g_held.count - 1) * sizeof g_held.pieces[0]);
  --g_held.count;
  g_held.cut = true;
}

}  // namespace

void WriteOut(int fd, std::string_view bytes) {
  if (!g_held.on) {
    WriteNow(fd, bytes);
    return;
  }
  // One piece takes at most a quarter of the buffer: a longer one (a path
  // a board's links made long) is kept cut in its middle, with a mark, so
  // that it never pushes out the lines before it, which say what failed.
  char shortened[kLongestPiece];
  if (bytes.size() > kLongestPiece) {
    char mark[64];
    const int marked = std::snprintf(mark, sizeof mark, " [... %zu bytes cut ...] ",
                                     bytes.size() - (kLongestPiece - 64));
    const size_t head = (kLongestPiece - 64) / 2;
    const size_t tail = kLongestPiece - 64 - head;
    std::memcpy(shortened, bytes.data(), head);
    std::memcpy(shortened + head, mark, static_cast<size_t>(marked));
    std::memcpy(shortened + head + marked, bytes.data() + bytes.size() - tail, tail);
    bytes = std::string_view(shortened, head + static_cast<size_t>(marked) + tail);
  }
  while (g_held.count > 0 && (bytes.size() > sizeof g_held.bytes - g_held.used ||
                              g_held.count == std::size(g_held.pieces))) {
    DropOldest();
  }
  std::memcpy(g_held.bytes + g_held.used, bytes.data(), bytes.size());
  g_held.used += bytes.size();
  g_held.pieces[g_held.count++] = {fd, bytes.size()};
}

void HoldOutput() { g_held.on = true; }

bool ReleaseHeldOutput(std::string_view note_if_cut) {
  if (!g_held.on) return true;
  g_held.on = false;
  if (g_held.cut) WriteNow(STDERR_FILENO, note_if_cut);
  size_t at = 0;
  for (size_t i = 0; i < g_held.count; ++i) {
    WriteNow(g_held.pieces[i].fd, std::string_view(g_held.bytes + at, g_held.pieces[i].length));
    at += g_held.pieces[i].length;
  }
  const bool whole = !g_held.cut;
  DropHeldOutput();
  return whole;
}

void DropHeldOutput() {
  g_held.on = false;
  g_held.cut = false;
  g_held.used = 0;
  g_held.count = 0;
}

}  // namespace tvx
