#pragma once
// The painter: the bytes that bring a terminal from what it shows to the
// console's cells and cursor. A pure function of the two, so that what it
// draws can be checked cell by cell against a model of a terminal.
//
// It expects autowrap off (so that column 80 never scrolls), sends every
// cell as its code page 437 glyph in UTF-8, and sends only the cells whose
// look changed: a blank differs from another only in its background.
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace tvx {

// What the terminal shows, as far as the painter has drawn it.
struct ShownScreen {
  CellMemory cells{};
  bool valid = false;  // false: the next paint clears and draws everything
  int attr = -1;       // the PC attribute the terminal's colours stand for; -1 unknown
  int cursor_x = -1;   // the terminal's cursor; -1 unknown
  int cursor_y = -1;
};

// Appends the bytes for screen and brings shown up to date. colours is
// 8, 16 or 256: bright foregrounds are bold with 8, 90 to 97 otherwise.
// rows is how many of the console's rows the terminal shows, from the top:
// 25, or 24 on a window of 24 rows; a cursor below them stands on the last.
void Paint(const ScreenState& screen, ShownScreen& shown, int colours, std::string& out,
           int rows = kRows);

// The lowest row of shown (1 to rows) that holds anything but blanks in
// the terminal's colours; 0 when none does.
int LowestPaintedRow(const ShownScreen& shown, int rows = kRows);

// The colours for a PC attribute, from a reset: light grey on black is the
// terminal's own, black on light grey its reverse.
void AppendAttribute(uint8_t attr, int colours, std::string& out);

}  // namespace tvx
