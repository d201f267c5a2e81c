#pragma once
// The full-screen terminal: the console's 80 by 25 cells at the top left of
// the controlling terminal, in raw mode. What to send is worked out by the
// painter (painter.h); this class owns the terminal device: its modes, the
// window size, keys and the wake-ups of signals.
//
// A paint is put off while keys are waiting, so that a paste is handled
// whole before the screen is drawn once. A window of 80 by 24 shows the
// console's first 24 rows (the 25th is blank but at Quit, when the line end
// there scrolls "Quiting..." up into view); while the window is smaller, a
// notice shows and keys are not acted on, Ctrl-C apart. It draws on the
// normal screen, so the last screen stays visible after the program ends,
// and at every end the cursor is left below what was painted, so that the
// shell's prompt follows it.
#include <termios.h>

#include <deque>
#include <memory>
#include <string>

#include "console/key_decoder.h"
#include "console/painter.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace tvx {

class ScreenTerminal : public Terminal {
 public:
  // Opens the controlling terminal (/dev/tty); fails like a file open.
  static std::unique_ptr<ScreenTerminal> Open();
  ~ScreenTerminal() override;
  ScreenTerminal(const ScreenTerminal&) = delete;
  ScreenTerminal& operator=(const ScreenTerminal&) = delete;

  // Raw mode on; the terminal is put back on every way out of the program,
  // and after a stop (Ctrl-Z) until the program continues.
  void Start();
  // Puts the terminal back: modes, colours, cursor. Safe to call twice.
  void Restore();

  void Beep() override { pending_beep_ = true; }
  void Scrolled() override;
  void Present(const ScreenState& screen) override;
  bool WaitKey(KeyEvent& key) override;
  bool HasKey() override;
  void DropKeys() override;

 private:
  ScreenTerminal(int fd, int colours);
  bool ReadInput(int timeout_ms);
  void CheckSize();
  void Draw();
  void NoteBelow(int lowest, int rows);

  int fd_;
  int colours_;
  bool started_ = false;
  termios saved_{};
  KeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
  ShownScreen shown_;
  bool too_small_ = false;
  int columns_ = 80;
  int rows_ = 25;
  // Rows the console's 25 are shown below the window's top: a window taller
  // than 25 rows keeps the rows the console scrolls off in view, as a
  // terminal of that height would, by painting in a scroll region below.
  int offset_ = 0;
  bool pending_beep_ = false;
  // The latest state presented and not yet drawn.
  const CellMemory* cells_ = nullptr;
  int cursor_x_ = 1;
  int cursor_y_ = 1;
  bool dirty_ = false;
};

}  // namespace tvx
