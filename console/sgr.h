#pragma once
// PC text attributes as ANSI colour numbers.
#include <cstdint>

namespace tvx {

// PC colours are ordered blue-green-red, ANSI red-green-blue: swap bits 0 and 2.
constexpr int AnsiColour(int pc_colour) {
  return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2);
}

}  // namespace tvx
