#pragma once
// Room console/: the text console and the terminals that show it, the one
// room besides runtime/files/ that opens for writing (the terminal). It
// may include runtime/failure/, runtime/kernel/, runtime/output/ and
// runtime/process/; ansi/, generator/ and editor/ include it.

// The text console: 80 by 25 cells, a cursor and the current attribute,
// written and read the way a PC text screen and keyboard behave. It knows
// nothing of real terminals; a Terminal shows it and supplies keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"

namespace tvx {

inline constexpr int kMaxLineLength = 126;

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  // OpenConsole: takes TextAttr from the cell under the cursor, blink off.
  void Open();

  uint8_t TextAttr = 0x07;
  void SetTextColor(int colour);
  void SetTextBackground(int colour);
  void ClearScreen();
  void GotoXY(int x, int y);
  int WhereX() const { return x_; }
  int WhereY() const { return y_; }

  void WriteText(std::string_view text);
  // text as WriteText, then value with every byte as its glyph, then the
  // line end. A value read from a file (TVX.CFG's) may hold control bytes,
  // which must not beep, move the cursor or split the line.
  void WriteLine(std::string_view text, std::string_view value = {});
  // Every byte as its glyph, as the value of WriteLine.
  void WriteGlyphs(std::string_view text);

  uint8_t ReadKey();
  bool KeyPressed();
  // Reads an edited line with echo; returns its first max characters.
  std::string ReadLine(int max);

  CellMemory& Cells() { return cells_; }
  const CellMemory& Cells() const { return cells_; }
  // Gives the terminal the cells and the cursor to show.
  void Flush();

 private:
  void Put(uint8_t byte);
  void PutGlyph(uint8_t byte);
  void LineFeed();
  void ScrollUp();
  void CheckBreak();
  void EchoErase(size_t count);

  Terminal& terminal_;
  CellMemory cells_{};
  int x_ = 1;
  int y_ = 1;
  bool scan_pending_ = false;
  uint8_t pending_scan_ = 0;
  bool breaking_ = false;
  std::string previous_line_;  // the last line as typed, for Ctrl-D and Ctrl-F
};

}  // namespace tvx
