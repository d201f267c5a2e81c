#include "ansi/pc_screen.h"

#include <algorithm>
#include <cstring>

namespace tvx {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr int kLastColumn = kColumns - 1;
constexpr int kLastRow = kRows - 1;
constexpr int kRowBytes = kColumns * 2;

// A count of a cursor move: 0 and none are 1.
int Count(const CsiSequence& s) { return std::max<int>(1, s[0]); }

}  // namespace

PcScreen::PcScreen() { Erase(0, kColumns * kRows - 1); }

uint8_t PcScreen::attribute() const {
  uint8_t fg = foreground_ | (bold_ ? 8 : 0);
  uint8_t bg = background_ | (blink_ ? 8 : 0);  // iCE colours: blink is a bright background
  // Reverse swaps the colours; intensity stays with the text and blink
  // with the background.
  if (reverse_) {
    const uint8_t was_fg = fg;
    fg = static_cast<uint8_t>((bg & 7) | (fg & 8));
    bg = static_cast<uint8_t>((was_fg & 7) | (bg & 8));
  }
  return static_cast<uint8_t>(fg | bg << 4);
}

bool PcScreen::Feed(uint8_t byte) {
  if (ended_) return false;
  if (byte == kCtrlZ) {
    ended_ = true;
    return false;
  }
  parser_.Feed(byte);
  return true;
}

bool PcScreen::Feed(std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    if (!Feed(byte)) return false;
  }
  return !ended_;
}

bool PcScreen::Feed(std::string_view bytes) {
  return Feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void PcScreen::Put(uint8_t character) {
  const size_t at = CellOffset(x_ + 1, y_ + 1);
  cells_[at] = character;
  cells_[at + 1] = attribute();
  if (++x_ > kLastColumn) NewLine();  // the PC wraps at once, with no pending column
}

void PcScreen::NewLine() {
  x_ = 0;
  if (y_ < kLastRow) {
    ++y_;
    return;
  }
  std::memmove(cells_.data(), cells_.data() + kRowBytes, cells_.size() - kRowBytes);
  for (size_t at = cells_.size() - kRowBytes; at < cells_.size(); at += 2) {
    cells_[at] = ' ';
    cells_[at + 1] = kDefaultAttribute;
  }
}

void PcScreen::MoveTo(int x, int y) {
  x_ = std::clamp(x, 0, kLastColumn);
  y_ = std::clamp(y, 0, kLastRow);
}

void PcScreen::Erase(int from, int to) {
  const uint8_t attr = attribute();
  for (int cell = from; cell <= to; ++cell) {
    cells_[2 * cell] = ' ';
    cells_[2 * cell + 1] = attr;
  }
}

void PcScreen::Print(uint8_t byte) { Put(byte); }

void PcScreen::Execute(uint8_t byte) {
  switch (byte) {
    case 0x07:  // BEL: a beep, nothing drawn
      return;
    case 0x08:  // BS: back a column, never past the first
      x_ = std::max(0, x_ - 1);
      return;
    case 0x09:  // TAB: blanks to the next multiple of 8, as DOS writes it
      do {
        Put(' ');
      } while (x_ % 8 != 0);
      return;
    case 0x0A:  // LF: the next row, from its first column
      NewLine();
      return;
    case 0x0D:  // CR
      x_ = 0;
      return;
    default:  // the other controls are drawn as their glyphs
      Put(byte);
      return;
  }
}

void PcScreen::EscDispatch(uint8_t, uint8_t) {}  // no ESC sequence draws anything

void PcScreen::EraseInDisplay(int mode) {
  const int here = y_ * kColumns + x_;
  if (mode == 0) Erase(here, kColumns * kRows - 1);
  if (mode == 1) Erase(0, here);
  if (mode == 2) {
    Erase(0, kColumns * kRows - 1);
    MoveTo(0, 0);  // as the PC's ANSI driver, which BBS screens are drawn for
  }
}

void PcScreen::EraseInLine(int mode) {
  const int row = y_ * kColumns;
  if (mode == 0) Erase(row + x_, row + kLastColumn);
  if (mode == 1) Erase(row, row + x_);
  if (mode == 2) Erase(row, row + kLastColumn);
}

void PcScreen::SelectGraphicRendition(const CsiSequence& s) {
  for (int i = 0; i < std::max(1, s.count); ++i) {
    const int n = s[i];
    if (n == 0) {
      foreground_ = 7, background_ = 0, bold_ = blink_ = reverse_ = false;
    } else if (n == 1) {
      bold_ = true;
    } else if (n == 5) {
      blink_ = true;
    } else if (n == 7) {
      reverse_ = true;
    } else if (n == 22) {
      bold_ = false;
    } else if (n == 25) {
      blink_ = false;
    } else if (n == 27) {
      reverse_ = false;
    } else if (n >= 30 && n <= 37) {
      foreground_ = kColourOrder[n - 30];
    } else if (n == 39) {
      foreground_ = 7;
    } else if (n >= 40 && n <= 47) {
      background_ = kColourOrder[n - 40];
    } else if (n == 49) {
      background_ = 0;
    } else if (n >= 90 && n <= 97) {
      foreground_ = kColourOrder[n - 90] | 8;
    } else if (n >= 100 && n <= 107) {
      background_ = kColourOrder[n - 100] | 8;
    }  // any other is left out
  }
}

void PcScreen::CsiDispatch(const CsiSequence& s) {
  if (s.marker != 0 || s.intermediate != 0) return;  // private, or not the PC's
  switch (s.final) {
    case 'A':
      MoveTo(x_, y_ - Count(s));
      return;
    case 'B':
      MoveTo(x_, y_ + Count(s));
      return;
    case 'C':
      MoveTo(x_ + Count(s), y_);
      return;
    case 'D':
      MoveTo(x_ - Count(s), y_);
      return;
    case 'E':
      MoveTo(0, y_ + Count(s));
      return;
    case 'F':
      MoveTo(0, y_ - Count(s));
      return;
    case 'G':
      MoveTo(Count(s) - 1, y_);
      return;
    case 'H':
    case 'f':  // row, column; 0 and none are 1
      MoveTo(std::max<int>(1, s[1]) - 1, std::max<int>(1, s[0]) - 1);
      return;
    case 's':
      saved_x_ = x_, saved_y_ = y_;
      return;
    case 'u':
      MoveTo(saved_x_, saved_y_);
      return;
    case 'J':
      EraseInDisplay(s[0]);
      return;
    case 'K':
      EraseInLine(s[0]);
      return;
    case 'm':
      SelectGraphicRendition(s);
      return;
    default:
      return;  // not drawn
  }
}

}  // namespace tvx
