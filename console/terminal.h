#pragma once
// What the console needs of a terminal. The console keeps the cells and the
// cursor; a terminal shows them (or the stream of written bytes) and
// delivers keys as PC key events.
#include <cstdint>

#include "console/screen.h"

namespace tvx {

// A key as the PC keyboard gives it: a character, or 0 and a scan code.
struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // A control byte written by WriteText (CR, LF, BS), with its attribute;
  // BEL goes to Beep.
  virtual void Stream(uint8_t /*byte*/, uint8_t /*attr*/) {}
  // A byte written as a cell, with its attribute: a printable one, or a
  // control byte to be shown as its glyph (WriteGlyphs).
  virtual void StreamGlyph(uint8_t /*byte*/, uint8_t /*attr*/) {}
  virtual void Beep() {}
  // The console's cells moved up a row (a line feed on its last row).
  virtual void Scrolled() {}
  // The console's state, given before every key wait and at the end. The
  // cells stay the console's and live as long as it does, so a terminal
  // may put the drawing off (while keys wait, say) and draw them later.
  virtual void Present(const ScreenState& screen) = 0;
  // Waits for the next key; returns false when input has ended.
  virtual bool WaitKey(KeyEvent& key) = 0;
  virtual bool HasKey() = 0;
  virtual void DropKeys() {}
};

}  // namespace tvx
