/*
 * Keeps a model of the screen and passes what is written on to the terminal. Text goes through Put
 * or PutGlyph, which change the cells or the cursor before the byte is streamed. Clearing, colours
 * and GotoXY touch only the model until the next Flush, which ReadKey does before it waits. Writes
 * and key reads look for a break once their own work is done, and the first one noticed ends in a
 * thrown Stop.
 */
#include "console/console.h"

#include <algorithm>

#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"

namespace tvx {
namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kCtrlA = 1;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kCtrlS = 19;

}  // namespace

void Console::Open() {
  // Both terminals start from the usual light grey on black; blink off.
  TextAttr = 0x07;
  cells_.fill(0);
  for (size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = TextAttr;
  }
}

// Keeps the background bits; a colour above 15 also sets the top bit. From 0x17, colour 30 gives
// 0x10 | 0x8E = 0x9E.
void Console::SetTextColor(int colour) {
  uint8_t fg = static_cast<uint8_t>(colour & 0x0F);
  if ((colour & 0xFF) > 15) fg |= 0x80;
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | fg);
}

void Console::SetTextBackground(int colour) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((colour & 7) << 4));
}

void Console::ClearScreen() {
  for (size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = TextAttr;
  }
  x_ = 1;
  y_ = 1;
}

void Console::GotoXY(int x, int y) {
  // A position off the screen is ignored whole: neither coordinate moves.
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
  x_ = x;
  y_ = y;
}

void Console::ScrollUp() {
  // Source and target overlap; copying forwards is right because the target lies one row earlier.
  std::copy(cells_.begin() + kColumns * 2, cells_.end(), cells_.begin());
  for (int c = 1; c <= kColumns; ++c) {
    cells_[CellOffset(c, kRows)] = ' ';
    cells_[CellOffset(c, kRows) + 1] = TextAttr;
  }
  terminal_.Scrolled();
}

void Console::LineFeed() {
  if (y_ == kRows) {
    ScrollUp();
  } else {
    ++y_;
  }
}

void Console::Put(uint8_t byte) {
  switch (byte) {
    case kReturn:
      x_ = 1;
      break;
    case kLineFeed:
      LineFeed();
      break;
    case kBackspace:
      if (x_ > 1) --x_;
      break;
    case kBell:
      terminal_.Beep();
      return;
    default:
      PutGlyph(byte);
      return;
  }
  // Return, line feed and backspace get here; the bell and the glyphs have already told the
  // terminal themselves.
  terminal_.Stream(byte, TextAttr);
}

void Console::PutGlyph(uint8_t byte) {
  cells_[CellOffset(x_, y_)] = byte;
  cells_[CellOffset(x_, y_) + 1] = TextAttr;
  // Column 80 wraps at once, so a glyph at 80,25 scrolls the screen, and the terminal gets
  // Scrolled before that glyph.
  if (++x_ > kColumns) {
    x_ = 1;
    LineFeed();
  }
  terminal_.StreamGlyph(byte, TextAttr);
}

void Console::WriteText(std::string_view text) {
  for (const char c : text) Put(static_cast<uint8_t>(c));
  CheckBreak();
}

void Console::WriteGlyphs(std::string_view text) {
  for (const char c : text) PutGlyph(static_cast<uint8_t>(c));
  CheckBreak();
}

void Console::WriteLine(std::string_view text, std::string_view value) {
  for (const char c : text) Put(static_cast<uint8_t>(c));
  for (const char c : value) PutGlyph(static_cast<uint8_t>(c));
  Put(kReturn);
  Put(kLineFeed);
  CheckBreak();
}

void Console::Flush() { terminal_.Present({cells_, x_, y_}); }

// After a break the operation that noticed it is complete; the program then
// shows "^C" and ends with status 255.
void Console::CheckBreak() {
  // breaking_ stays set, so console calls made while the program winds down do not throw again.
  if (breaking_ || !BreakRequested()) return;
  breaking_ = true;
  terminal_.DropKeys();
  scan_pending_ = false;
  for (const char c : std::string_view("^C\r\n")) Put(static_cast<uint8_t>(c));
  Flush();
  throw Stop(ExitStatus::kStopped);
}

// A key without a character takes two calls: the first returns 0, the second its scan code.
uint8_t Console::ReadKey() {
  uint8_t result;
  if (scan_pending_) {
    scan_pending_ = false;
    result = pending_scan_;
  } else {
    Flush();
    KeyEvent key;
    if (!terminal_.WaitKey(key)) RequestBreak();  // input gone: end as on a break
    if (key.ch == 0) {
      scan_pending_ = true;
      pending_scan_ = key.scan;
    }
    result = key.ch;
  }
  CheckBreak();
  return result;
}

// A waiting scan code counts as a key, so a loop on KeyPressed also collects the second half.
bool Console::KeyPressed() { return scan_pending_ || terminal_.HasKey(); }

void Console::EchoErase(size_t count) {
  for (size_t i = 0; i < count; ++i) WriteText("\b \b");
}

// max cuts only the result: with max 12, twenty typed characters are all echoed and kept for
// recall, and twelve are returned.
std::string Console::ReadLine(int max) {
  std::string line;
  for (;;) {
    const uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();  // the scan code of a key without a character
      continue;
    }
    if (key == kReturn) {
      WriteText("\r\n");
      break;
    }
    if (key >= 32) {
      if (line.size() < kMaxLineLength) {
        line += static_cast<char>(key);
        WriteText(std::string_view(&line.back(), 1));
      }
    } else if (key == kBackspace || key == kCtrlS) {
      if (!line.empty()) {
        line.pop_back();
        EchoErase(1);
      }
    } else if (key == kEscape || key == kCtrlA) {
      EchoErase(line.size());
      line.clear();
    } else if (key == kCtrlD || key == kCtrlF) {
      // Restore from the previous line what lies past the current length:
      // one character for Ctrl-D, all of them for Ctrl-F.
      do {
        // With "TVX.ANS" before and "AB" typed, Ctrl-D adds "X" and Ctrl-F makes "ABX.ANS".
        if (line.size() >= previous_line_.size() || line.size() >= kMaxLineLength) break;
        line += previous_line_[line.size()];
        WriteText(std::string_view(&line.back(), 1));
      } while (key == kCtrlF);
    }
  }
  // The previous line keeps the characters that this one did not type over.
  if (line.size() >= previous_line_.size()) {
    previous_line_ = line;
  } else {
    // Typing "AB" after "TVX.ANS" leaves "ABX.ANS" to recall; an empty line changes nothing.
    previous_line_.replace(0, line.size(), line);
  }
  return line.substr(0, static_cast<size_t>(std::max(max, 0)));
}

}  // namespace tvx
