/*
 * Replays terminal output into a grid of character and attribute cells. Feed takes the bytes one
 * at a time through a small state machine, handing finished escape sequences to Csi and decoded
 * characters to Print. Csi moves the cursor, clears the grid or passes colours to Sgr, whose state
 * Attribute packs into a PC attribute byte for Print and Clear. Input outside the model sets an
 * error flag that stays set.
 */
#include "tests/support/vt_model.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "console/cp437.h"
#include "console/sgr.h"

namespace tvx::testing {

void VtModel::Clear() {
  // Cleared cells keep the current background but no foreground or blink, the same form Print
  // gives blanks. The cursor stays where it is.
  for (Cell& cell : cells_) cell = {' ', static_cast<uint8_t>(Attribute() & 0x70)};
}

uint8_t VtModel::Attribute() const {
  // Bold brightens the foreground only below 16 colours. There, bold with colour 4 on 1 gives
  // 0x1C; reversed it gives 0x41, as the background has room for three bits only.
  int fg = fg_ + ((bright_ || (bold_ && colours_ < 16)) ? 8 : 0);
  int bg = bg_;
  if (reverse_) std::swap(fg, bg);
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 7) << 4) | (blink_ ? 0x80 : 0));
}

void VtModel::Sgr(std::string_view params) {
  std::string_view rest = params;
  // The body runs at least once, so an empty parameter string parses as 0 and resets everything.
  do {
    const auto semi = rest.find(';');
    const std::string_view part = rest.substr(0, semi);
    int n = 0;
    std::from_chars(part.data(), part.data() + part.size(), n);
    if (n == 0) {
      fg_ = 7, bg_ = 0, bright_ = bold_ = blink_ = reverse_ = false;
    } else if (n == 1) {
      bold_ = true;
    } else if (n == 5) {
      blink_ = true;
    } else if (n == 7) {
      reverse_ = true;
    } else if (n >= 30 && n <= 37) {
      fg_ = AnsiColour(n - 30), bright_ = false;
    } else if (n >= 90 && n <= 97 && colours_ >= 16) {
      fg_ = AnsiColour(n - 90), bright_ = true;
    } else if (n >= 40 && n <= 47) {
      bg_ = AnsiColour(n - 40);
    } else {
      error_ = true;
    }
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  } while (!rest.empty());
}

void VtModel::Csi(std::string_view params, char final_byte) {
  int a = 0, b = 0;
  const auto semi = params.find(';');
  // Without a semicolon, semi is npos and min picks the whole length. A missing number, or one
  // behind "?", leaves a at 0.
  std::from_chars(params.data(), params.data() + std::min(semi, params.size()), a);
  if (semi != std::string_view::npos) {
    std::from_chars(params.data() + semi + 1, params.data() + params.size(), b);
  }
  const int n = std::max(a, 1);
  switch (final_byte) {
    case 'H':
      // Row comes before column: "12;40H" sets y to 12 and x to 40. Clamping here and in the moves
      // below keeps Index inside the grid.
      y_ = std::clamp(std::max(a, 1), 1, kRows), x_ = std::clamp(std::max(b, 1), 1, kColumns);
      break;
    case 'A':
      y_ = std::max(1, y_ - n);
      break;
    case 'B':
      y_ = std::min(kRows, y_ + n);
      break;
    case 'C':
      x_ = std::min(kColumns, x_ + n);
      break;
    case 'D':
      x_ = std::max(1, x_ - n);
      break;
    case 'J':
      if (a == 2)
        Clear();
      else
        error_ = true;
      break;
    case 'm':
      Sgr(params);
      break;
    case 'l':
    case 'h':
      // Autowrap and cursor visibility are accepted without changing any state.
      if (params != "?7" && params != "?25") error_ = true;
      break;
    default:
      error_ = true;
  }
}

// The byte whose glyph is code_point, the pictures of the control bytes
// included; false when no byte has it.
bool GlyphByte(char32_t code_point, uint8_t& byte) {
  for (int b = 1; b < 256; ++b) {
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) == code_point) {
      byte = static_cast<uint8_t>(b);
      return true;
    }
  }
  return false;
}

void VtModel::Print(char32_t code_point) {
  uint8_t ch = 0;
  // An unknown code point leaves ch at 0, so the cell becomes a blank as well as setting the
  // error.
  if (!GlyphByte(code_point, ch)) error_ = true;
  const uint8_t attr = Attribute();
  const bool blank = ch == ' ' || ch == 0 || ch == 255;
  cells_[Index(x_, y_)] = {blank ? uint8_t{' '} : ch,
                           blank ? static_cast<uint8_t>(attr & 0x70) : attr};
  if (x_ < kColumns) ++x_;  // autowrap off: the last column is written over
}

void VtModel::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // Parser state lives in members, so a sequence or character may be split between two calls.
    if (state_ == 1) {
      state_ = byte == '[' ? 2 : 0;
      params_length_ = 0;
      if (state_ == 0) error_ = true;
    } else if (state_ == 2) {
      if (byte >= 0x40 && byte <= 0x7E) {
        Csi({params_, static_cast<size_t>(params_length_)}, static_cast<char>(byte));
        state_ = 0;
      } else if (params_length_ < static_cast<int>(sizeof params_)) {
        params_[params_length_++] = static_cast<char>(byte);
      }
    } else if (utf8_left_ > 0) {
      // Each continuation byte adds six bits: E2 96 88 goes from 0x2 to 0x96 to 0x2588, which is
      // then printed.
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--utf8_left_ == 0) Print(code_point_);
    } else if (byte == 0x1B) {
      state_ = 1;
    } else if (byte == '\r') {
      x_ = 1;
    } else if (byte == '\n') {
      y_ = std::min(kRows, y_ + 1);  // raw mode: no carriage return with it
    } else if (byte == '\b') {
      x_ = std::max(1, x_ - 1);
    } else if (byte == '\a') {
    } else if (byte >= 0xF0) {
      // Lead bytes are tested from the highest range down, since each lower bound would also admit
      // the longer forms.
      code_point_ = byte & 0x07, utf8_left_ = 3;
    } else if (byte >= 0xE0) {
      code_point_ = byte & 0x0F, utf8_left_ = 2;
    } else if (byte >= 0xC0) {
      code_point_ = byte & 0x1F, utf8_left_ = 1;
    } else if (byte >= 0x20 && byte < 0x7F) {
      Print(byte);
    } else {
      error_ = true;  // a control byte the painter never sends
    }
  }
}

}  // namespace tvx::testing
