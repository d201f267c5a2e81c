#pragma once
// Room ansi/: the screen as a caller's PC shows it, and the views drawn
// from its cells. It may include console/ and runtime/files/; generator/
// (the run's page and picture) and preview/ (tvxshow) include it.

// An ANSI screen as a BBS caller's PC shows it: the 80 by 25 cells of its
// text screen (a code page 437 character and an attribute each), after the
// screen's bytes, as the PC console's ANSI driver and a caller's ANSI
// terminal take them. docs/screen.md lists what each control and sequence
// does; in short:
//   - text goes where the cursor is, in the current attribute; writing
//     column 80 moves the cursor to the next row at once, and a row past
//     the 25th scrolls the screen up, the new row blank in light grey on
//     black;
//   - CR, LF (which also starts the row at column 1), BS, TAB (blanks to
//     the next multiple of 8); BEL is not drawn; the other controls are drawn as
//     their glyphs;
//   - cursor moves (A B C D E F G H f), clamped at the margins; save and
//     restore (s u); erasure of the screen and the line (J K, 0 to 2) in
//     the current attribute; colours (m): the PC's 16 on its 8 or 16
//     backgrounds, blink as a bright background (iCE colours);
//   - a Ctrl-Z ends the screen; every other sequence is left out.
// The cells are fixed: memory does not grow with the screen, and a screen
// taller than 25 rows leaves its last 25.
#include <cstdint>
#include <span>
#include <string_view>

#include "ansi/parser.h"
#include "console/screen.h"

namespace tvx {

// The PC's attribute of light grey on black: the screen's at the start, and
// that of a row scrolled in.
inline constexpr uint8_t kDefaultAttribute = 0x07;

class PcScreen final : private ParserActions {
 public:
  PcScreen();
  // The screen's next bytes; false once a Ctrl-Z has ended it (the bytes
  // after it, a SAUCE record perhaps, are not the screen's).
  bool Feed(std::span<const uint8_t> bytes);
  bool Feed(std::string_view bytes);
  bool Feed(uint8_t byte);
  bool ended() const { return ended_; }

  const CellMemory& cells() const { return cells_; }
  // The cursor, counted from 1.
  int cursor_x() const { return x_ + 1; }
  int cursor_y() const { return y_ + 1; }
  // The attribute text is written in now.
  uint8_t attribute() const;

 private:
  void Print(uint8_t byte) override;
  void Execute(uint8_t byte) override;
  void CsiDispatch(const CsiSequence& sequence) override;
  void EscDispatch(uint8_t intermediate, uint8_t final) override;

  void Put(uint8_t character);
  void NewLine();
  void MoveTo(int x, int y);
  void Erase(int from, int to);  // cells from and to, by index, in reading order
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  void SelectGraphicRendition(const CsiSequence& sequence);

  AnsiParser parser_{*this};
  CellMemory cells_{};
  int x_ = 0;  // from 0
  int y_ = 0;
  int saved_x_ = 0;
  int saved_y_ = 0;
  // The colours as set: the foreground 0 to 15 (8 to 15 by SGR 90 to 97),
  // the background likewise; bold and blink add 8 to them as shown.
  uint8_t foreground_ = 7;
  uint8_t background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool ended_ = false;
};

}  // namespace tvx
