/*
 * Walks the cells row by row, compares each with the copy in ShownScreen by its Look, and appends
 * a move, an attribute and a glyph where they differ. The copy is updated as the bytes are
 * appended, so the caller has to send them all, in order, or the next paint starts from a wrong
 * picture. The local cx and cy follow the terminal's cursor through each step, with -1 for a
 * position that is not known.
 */
#include "console/painter.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/sgr.h"

namespace tvx {
namespace {

// Two cells look the same: blanks differ only in their background.
uint16_t Look(uint8_t ch, uint8_t attr) {
  // Blink is masked off along with the foreground: a blank in 0x1E and one in 0x9F both give
  // 0x1020.
  if (ch == ' ' || ch == 0 || ch == 255) return static_cast<uint16_t>(' ' | ((attr & 0x70) << 8));
  return static_cast<uint16_t>(ch | (attr << 8));
}

// An unchanged cell under the terminal's cursor is worth writing again when
// a changed cell follows within a few cells and every cell up to it shows
// in the colours already set: that is shorter than a move.
bool CheaperToRewrite(const CellMemory& cells, const ShownScreen& shown, int col, int row) {
  constexpr int kMaxGap = 3;
  // The scan covers col, col + 1 and col + 2, so at most two unchanged cells are bridged: two
  // bytes of text against four for a relative move.
  for (int x = col; x <= kColumns && x < col + kMaxGap; ++x) {
    const size_t at = CellOffset(x, row);
    const uint8_t ch = cells[at];
    const uint8_t attr = cells[at + 1];
    if (Look(ch, attr) != Look(shown.cells[at], shown.cells[at + 1])) return x > col;
    const bool same_colours =
        attr == shown.attr ||
        (shown.attr >= 0 && Look(ch, attr) == Look(' ', static_cast<uint8_t>(shown.attr)));
    // Glyphs outside printable ASCII take two or three bytes each in UTF-8, which would eat up the
    // gain.
    if (ch < 32 || ch >= 127 || !same_colours) return false;
  }
  return false;
}

// The shortest way from one cell to another.
void AppendMove(std::string& out, int from_x, int from_y, int to_x, int to_y) {
  std::string best = "\x1b[" + std::to_string(to_y) + ";" + std::to_string(to_x) + "H";
  if (from_x < 1 || from_y < 1) {
    out += best;
    return;
  }
  std::string rel;
  if (to_y == from_y + 1) {
    // Raw mode turns output processing off, so a line feed goes down a row and keeps the column.
    rel = "\n";
  } else if (to_y == from_y - 1) {
    rel = "\x1b[A";
  } else if (to_y != from_y) {
    out += best;
    return;
  }
  if (to_x == 1 && from_x != 1) {
    rel += "\r";
  } else if (to_x > from_x) {
    rel +=
        to_x == from_x + 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(to_x - from_x) + "C";
  } else if (to_x < from_x) {
    rel += to_x == from_x - 1 ? std::string("\b") : "\x1b[" + std::to_string(from_x - to_x) + "D";
  }
  // From column 10 to 12 in row 5 the relative form takes 4 bytes and the absolute one 7.
  out += rel.size() < best.size() ? rel : best;
}

void SetAttribute(uint8_t attr, ShownScreen& shown, int colours, std::string& out) {
  // An unknown attribute is -1, which equals no byte, so the colours are then sent.
  if (shown.attr == attr) return;
  shown.attr = attr;
  AppendAttribute(attr, colours, out);
}

}  // namespace

void AppendAttribute(uint8_t attr, int colours, std::string& out) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 7;
  // Starting from a reset means no bold, blink or colour of the previous attribute survives, and
  // the terminal's own colours need no code.
  out += "\x1b[0";
  if (fg == 0 && bg == 7) {
    out += ";7";
  } else {
    if (fg >= 8) {
      out += colours >= 16 ? ";" : ";1;";
      out += std::to_string((colours >= 16 ? 90 : 30) + AnsiColour(fg & 7));
    } else if (fg != 7) {
      out += ";";
      out += std::to_string(30 + AnsiColour(fg));
    }
    if (bg != 0) {
      out += ";";
      out += std::to_string(40 + AnsiColour(bg));
    }
  }
  if (attr & 0x80) out += ";5";
  out += 'm';
}

int LowestPaintedRow(const ShownScreen& shown, int rows) {
  for (int row = rows; row >= 1; --row) {
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      if (Look(shown.cells[at], shown.cells[at + 1]) != Look(' ', 0x07)) return row;
    }
  }
  return 0;
}

void Paint(const ScreenState& screen, ShownScreen& shown, int colours, std::string& out, int rows) {
  int cx = shown.cursor_x;
  int cy = shown.cursor_y;
  if (!shown.valid) {
    // The colours come before the clear because many terminals fill erased cells with the current
    // background.
    SetAttribute(0x07, shown, colours, out);
    out += "\x1b[H\x1b[2J";  // every cell blank in the terminal's colours
    for (size_t i = 0; i < shown.cells.size(); i += 2) {
      shown.cells[i] = ' ';
      shown.cells[i + 1] = 0x07;
    }
    shown.valid = true;
    cx = 1;
    cy = 1;
  }
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      const uint8_t ch = screen.cells[at];
      const uint8_t attr = screen.cells[at + 1];
      if (Look(ch, attr) == Look(shown.cells[at], shown.cells[at + 1]) &&
          !(cx == col && cy == row && CheaperToRewrite(screen.cells, shown, col, row))) {
        continue;
      }
      if (cx != col || cy != row) AppendMove(out, cx, cy, col, row);
      SetAttribute(attr, shown, colours, out);
      AppendCp437Glyph(out, ch);
      shown.cells[at] = ch;
      shown.cells[at + 1] = attr;
      cx = col + 1;
      cy = row;
      if (cx > kColumns) cx = -1;  // stays on column 80 without autowrap: unknown
    }
  }
  const int cursor_y = std::min(screen.cursor_y, rows);
  // After a glyph in column 80 cx is -1, so this test holds and AppendMove uses the absolute form.
  if (cx != screen.cursor_x || cy != cursor_y) {
    AppendMove(out, cx, cy, screen.cursor_x, cursor_y);
  }
  shown.cursor_x = screen.cursor_x;
  shown.cursor_y = cursor_y;
}

}  // namespace tvx
