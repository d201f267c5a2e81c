#include "ansi/terminal_view.h"

#include <cstdio>

#include "console/cp437.h"

namespace tvx {
namespace {

// The PC's colours as ANSI's: kColourOrder (console/screen.h).

void AppendColours(std::string& out, uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;
  char sgr[32];
  std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + kColourOrder[fg & 7],
                (bg & 8 ? 100 : 40) + kColourOrder[bg & 7]);
  out += sgr;
}

}  // namespace

std::string TerminalView(const CellMemory& cells) {
  // 25 rows made room for below the cursor (the terminal scrolls up as it
  // must), their top kept (DECSC), and each row placed from it.
  std::string out = "\x1b[0m\r" + std::string(kRows - 1, '\n');
  out += "\x1b[" + std::to_string(kRows - 1) +
         "A\x1b"
         "7";
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1)
      out +=
          "\x1b"
          "8\x1b[" +
          std::to_string(row - 1) + "B";
    int shown = -1;  // the attribute the terminal has now
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      if (cells[at + 1] != shown) {
        shown = cells[at + 1];
        AppendColours(out, cells[at + 1]);
      }
      AppendCp437Glyph(out, cells[at]);
    }
  }
  out += "\x1b[0m\r\n";
  return out;
}

}  // namespace tvx
