#include "ansi/read_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace tvx {

void ReadScreen(File& file, PcScreen& screen) {
  std::array<uint8_t, 64 * 1024> buffer;
  // Up to the size it had when opened: a file another process keeps
  // growing is read as it was then, never for ever.
  uint64_t left = file.size_at_open().value_or(file.Size());
  while (left > 0) {
    const size_t n =
        file.ReadUpTo(buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())));
    left -= n;
    if (n == 0 || !screen.Feed(std::span(buffer.data(), n))) return;
  }
}

}  // namespace tvx
