#pragma once
// A terminal that shows the stream of written text line by line, for a
// batch program: on the controlling terminal when there is one, otherwise on
// standard output so that logs keep it.
#include <string>

#include "console/terminal.h"

namespace tvx {

class LineTerminal : public Terminal {
 public:
  // Writes to fd; colour is used only when asked for.
  LineTerminal(int fd, bool is_terminal, bool colour);
  ~LineTerminal() override;
  // The controlling terminal, or standard output without one.
  static LineTerminal ForProcess();

  LineTerminal(LineTerminal&& other) noexcept;
  LineTerminal(const LineTerminal&) = delete;
  LineTerminal& operator=(const LineTerminal&) = delete;
  LineTerminal& operator=(LineTerminal&&) = delete;

  void Stream(uint8_t byte, uint8_t attr) override;
  void StreamGlyph(uint8_t byte, uint8_t attr) override;
  void Beep() override;
  void Present(const ScreenState& screen) override;
  bool WaitKey(KeyEvent& key) override;
  bool HasKey() override { return false; }

 private:
  void SetForeground(int colour);
  void Send();

  int fd_;
  bool owns_fd_;
  bool is_terminal_;
  bool colour_;
  int shown_foreground_ = 7;  // 7 stands for the terminal's own foreground
  std::string pending_;
};

}  // namespace tvx
