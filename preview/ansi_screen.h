#pragma once
// An ANSI screen as an 80 by 25 terminal shows it, in the console's own
// cell grid: text as code page 437 cells (every byte but CR and LF, the
// pictures of the control bytes included, as the preview shows them), line
// ends, colours (SGR: the
// eight colours, bright, blink taken as a bright background, reverse),
// cursor moves (A B C D E F G H f, s u) and erasures (J, K). Where the
// cursor moves is where the text goes, as on a BBS caller's screen; the
// console scrolls at its last row. Other escape strings are left out, as
// the preview leaves them. The grid is fixed: memory does not grow with
// the screen.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/headless_terminal.h"

namespace tvx {

class AnsiScreen {
 public:
  AnsiScreen();
  // One byte of the screen; the caller stops at a Ctrl-Z.
  void Feed(uint8_t byte);
  const CellMemory& cells() const { return console_.Cells(); }

 private:
  void Csi(char final_byte);
  void Sgr();
  void Erase(int from_x, int from_y, int to_x, int to_y);
  int Parameter(size_t index, int fallback) const;
  void ApplyAttribute();

  HeadlessTerminal terminal_;
  Console console_{terminal_};
  int state_ = 0;  // 0 text, 1 after ESC, 2 in a CSI, 3 in a string (OSC and the like)
  std::string params_;
  int fg_ = 7, bg_ = 0;
  bool bright_ = false, blink_ = false, reverse_ = false;
  int saved_x_ = 1, saved_y_ = 1;
};

}  // namespace tvx
