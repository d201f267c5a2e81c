/*
 * Plays a byte stream onto the console's cell grid. Feed is a state machine: plain bytes go to the
 * console at the cursor, while the parameters of a CSI sequence gather in params_ until its final
 * byte hands them to Csi. Csi moves the cursor, erases cells or passes colours to Sgr, whose
 * fields ApplyAttribute packs into the console's TextAttr for what follows. The state lives in
 * members between calls, so the bytes must come in order.
 */
#include "preview/ansi_screen.h"

#include <algorithm>
#include <cstdlib>

namespace tvx {
namespace {

constexpr uint8_t kEsc = 0x1B;
// ANSI's colour numbers (red, green, yellow, blue, ...) as the PC's
// (blue, green, cyan, red, ...).
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

AnsiScreen::AnsiScreen() {
  // Matches the initial fg_ of 7 and bg_ of 0, since ApplyAttribute does not run until the first
  // SGR.
  console_.TextAttr = 0x07;
  console_.ClearScreen();
}

// Skips index semicolons and reads up to the next one. For "1;;5", index 2 gives 5, while the
// empty index 1 and the absent index 3 give the fallback.
int AnsiScreen::Parameter(size_t index, int fallback) const {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = params_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  const size_t end = params_.find(';', start);
  const std::string part = params_.substr(start, end == std::string::npos ? end : end - start);
  if (part.empty()) return fallback;
  return std::atoi(part.c_str());
}

void AnsiScreen::ApplyAttribute() {
  int fg = fg_ | (bright_ ? 8 : 0);
  int bg = bg_ | (blink_ ? 8 : 0);  // iCE colours: blink is a bright background
  // Swapped after the bright bits are added, so they travel with their colours: bright red on
  // black, 12 and 0, becomes 0xC0.
  if (reverse_) std::swap(fg, bg);
  console_.TextAttr = static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x0F) << 4));
}

void AnsiScreen::Sgr() {
  for (size_t i = 0;; ++i) {
    // An empty first parameter counts as 0, so a bare ESC[m resets; -1 marks the end of the list.
    const int n = Parameter(i, i == 0 ? 0 : -1);
    if (n < 0) break;
    if (n == 0) {
      fg_ = 7, bg_ = 0, bright_ = blink_ = reverse_ = false;
    } else if (n == 1) {
      bright_ = true;
    } else if (n == 22) {
      bright_ = false;
    } else if (n == 5 || n == 6) {
      blink_ = true;
    } else if (n == 25) {
      blink_ = false;
    } else if (n == 7) {
      reverse_ = true;
    } else if (n == 27) {
      reverse_ = false;
    } else if (n >= 30 && n <= 37) {
      fg_ = kPcColour[n - 30];
    } else if (n == 39) {
      fg_ = 7;
    } else if (n >= 40 && n <= 47) {
      bg_ = kPcColour[n - 40];
    } else if (n == 49) {
      bg_ = 0;
    } else if (n >= 90 && n <= 97) {
      fg_ = kPcColour[n - 90], bright_ = true;
    } else if (n >= 100 && n <= 107) {
      bg_ = kPcColour[n - 100], blink_ = true;
    }
    if (params_.find(';') == std::string::npos) break;
  }
  ApplyAttribute();
}

// Blanks the cells from (from_x, from_y) to (to_x, to_y), in reading order,
// in the current background.
void AnsiScreen::Erase(int from_x, int from_y, int to_x, int to_y) {
  // Written straight into the grid, so the cursor stays where it is.
  CellMemory& cells = console_.Cells();
  const size_t from = CellOffset(from_x, from_y);
  const size_t to = CellOffset(to_x, to_y);
  // A cell is two bytes, character then attribute; the end cell is included.
  for (size_t at = from; at <= to; at += 2) {
    cells[at] = ' ';
    cells[at + 1] = console_.TextAttr;
  }
}

void AnsiScreen::Csi(char final_byte) {
  const int x = console_.WhereX();
  const int y = console_.WhereY();
  // A missing or zero count moves by one.
  const int n = std::max(1, Parameter(0, 1));
  auto go = [&](int to_x, int to_y) {
    // Moves stop at the edges: 10 to the right from column 78 ends at column 80.
    console_.GotoXY(std::clamp(to_x, 1, kColumns), std::clamp(to_y, 1, kRows));
  };
  switch (final_byte) {
    case 'm':
      Sgr();
      break;
    case 'A':
      go(x, y - n);
      break;
    case 'B':
      go(x, y + n);
      break;
    case 'C':
      go(x + n, y);
      break;
    case 'D':
      go(x - n, y);
      break;
    case 'E':
      go(1, y + n);
      break;
    case 'F':
      go(1, y - n);
      break;
    case 'G':
      go(n, y);
      break;
    case 'H':
    case 'f':
      // The row comes first in the sequence: ESC[5;10H goes to column 10 of row 5.
      go(std::max(1, Parameter(1, 1)), n);
      break;
    case 's':
      saved_x_ = x, saved_y_ = y;
      break;
    case 'u':
      go(saved_x_, saved_y_);
      break;
    case 'J': {
      // Read afresh, because n has turned a missing or zero mode into 1, which erases the other
      // side of the cursor.
      const int mode = Parameter(0, 0);
      if (mode == 0) Erase(x, y, kColumns, kRows);
      if (mode == 1) Erase(1, 1, x, y);
      if (mode == 2) {
        Erase(1, 1, kColumns, kRows);
        go(1, 1);  // as ANSI.SYS, which BBS screens are drawn for
      }
      break;
    }
    case 'K': {
      const int mode = Parameter(0, 0);
      if (mode == 0) Erase(x, y, kColumns, y);
      if (mode == 1) Erase(1, y, x, y);
      if (mode == 2) Erase(1, y, kColumns, y);
      break;
    }
    default:
      break;  // not drawn: left out, as the preview leaves it
  }
}

void AnsiScreen::Feed(uint8_t byte) {
  switch (state_) {
    case 0:
      if (byte == kEsc) {
        state_ = 1;
      } else if (byte == '\r' || byte == '\n') {
        // Only CR and LF act as controls; the other bytes are drawn as glyphs.
        console_.WriteText(std::string(1, static_cast<char>(byte)));
      } else {
        console_.WriteGlyphs(std::string(1, static_cast<char>(byte)));
      }
      return;
    case 1:
      params_.clear();
      if (byte == '[') {
        state_ = 2;
      } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = 3;
      } else {
        // Any other escape is two bytes long, and both are dropped.
        state_ = 0;
      }
      return;
    case 2:
      // A byte in this range ends the sequence, whether or not it is then acted on.
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = 0;
        // A private or odd sequence (with "?" or ">") is no move or colour.
        if (params_.find_first_not_of("0123456789;") == std::string::npos) {
          Csi(static_cast<char>(byte));
        }
      } else if (params_.size() < 32) {
        params_ += static_cast<char>(byte);
      }
      return;
    default:  // a string, to BEL or ST
      // The ESC of an ST is skipped like the string's text; its backslash does the ending.
      if (byte == 0x07 || byte == '\\') state_ = 0;
      return;
  }
}

}  // namespace tvx
