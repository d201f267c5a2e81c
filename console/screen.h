#pragma once
// The 80 by 25 cell memory: a character byte, then an attribute byte, for
// each cell, row after row.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tvx {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr std::size_t kCellMemorySize = kColumns * kRows * 2;

using CellMemory = std::array<uint8_t, kCellMemorySize>;

// The PC's colour order (black, blue, green, cyan, red, magenta, brown,
// light grey) against ANSI's (black, red, green, yellow, blue, magenta,
// cyan, white): colour n of one is kColourOrder[n] of the other, both
// ways, as the swap of red and blue, and of cyan and yellow, is its own
// inverse.
inline constexpr uint8_t kColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Byte offset of cell (column, row), both counted from 1.
constexpr std::size_t CellOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * kColumns * 2 + (column - 1) * 2);
}

struct ScreenState {
  const CellMemory& cells;
  int cursor_x;
  int cursor_y;
};

}  // namespace tvx
