#pragma once
// The full-screen terminal: the console's 80 by 25 cells at the top left of
// a real terminal, in raw mode. Only cells that changed since the last
// flush are sent, in one write. It draws on the normal screen, so the last
// screen stays visible after the program ends.
#include <termios.h>

#include <deque>
#include <memory>
#include <string>

#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace tvx {

class ScreenTerminal : public Terminal {
 public:
  // Opens the controlling terminal (/dev/tty) for input and output, or
  // takes the given descriptor (for tests). Fails like a file open.
  static std::unique_ptr<ScreenTerminal> Open();
  ScreenTerminal(int fd, bool owns_fd, int colours);
  ~ScreenTerminal() override;
  ScreenTerminal(const ScreenTerminal&) = delete;
  ScreenTerminal& operator=(const ScreenTerminal&) = delete;

  // Raw mode on; the terminal is put back on every way out of the program.
  void Start();
  // Puts the terminal back: modes, colours, cursor. Safe to call twice.
  void Restore();

  void Beep() override { pending_beep_ = true; }
  void Present(const ScreenState& screen) override;
  bool WaitKey(KeyEvent& key) override;
  bool HasKey() override;
  void DropKeys() override;

 private:
  bool ReadInput(int timeout_ms);
  void CheckSize();
  void Paint(const ScreenState& screen);
  void AppendAttribute(uint8_t attr);
  bool CheaperToRewrite(const CellMemory& cells, int col, int row) const;
  void Send(const std::string& bytes);

  int fd_;
  bool owns_fd_;
  int colours_;
  bool started_ = false;
  termios saved_{};
  KeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
  CellMemory shown_{};
  bool shown_valid_ = false;  // false: the next paint redraws everything
  bool too_small_ = false;
  int columns_ = 80;
  int rows_ = 25;
  int shown_attr_ = -1;
  bool pending_beep_ = false;
  std::string out_;
  CellMemory last_cells_{};  // for a repaint after a resize
  int last_x_ = 1;
  int last_y_ = 1;
};

}  // namespace tvx
