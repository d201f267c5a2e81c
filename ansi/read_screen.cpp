#include "ansi/read_screen.h"

#include <array>
#include <cstdint>
#include <span>

namespace tvx {

void ReadScreen(File& file, PcScreen& screen) {
  std::array<uint8_t, 64 * 1024> buffer;
  for (;;) {
    const size_t n = file.ReadUpTo(buffer.data(), buffer.size());
    if (n == 0 || !screen.Feed(std::span(buffer.data(), n))) return;
  }
}

}  // namespace tvx
