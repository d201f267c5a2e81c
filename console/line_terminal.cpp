/*
 * Collects text as UTF-8 with foreground colour codes in pending_ and writes it out at a line
 * feed, in Present and on destruction. Stream sorts out the control bytes and hands the rest to
 * StreamGlyph, which sets the colour and then adds the glyph. shown_foreground_ holds the colour
 * last put into pending_, so a code is added only when it changes.
 */
#include "console/line_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/cp437.h"
#include "console/sgr.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/write_out.h"
#include "runtime/process/environment.h"

namespace tvx {

LineTerminal::LineTerminal(int fd, bool is_terminal, bool colour)
    : fd_(fd), owns_fd_(false), is_terminal_(is_terminal), colour_(colour) {}

// The exchange takes ownership away from other, whose destructor then leaves the descriptor open.
LineTerminal::LineTerminal(LineTerminal&& other) noexcept
    : fd_(other.fd_),
      owns_fd_(std::exchange(other.owns_fd_, false)),
      is_terminal_(other.is_terminal_),
      colour_(other.colour_),
      shown_foreground_(other.shown_foreground_),
      pending_(std::move(other.pending_)) {}

LineTerminal::~LineTerminal() {
  Send();
  if (owns_fd_) Sys().close(fd_);
}

LineTerminal LineTerminal::ForProcess() {
  const int tty = RetryInterrupted(
      [] { return Sys().openat(AT_FDCWD, "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC, 0); });
  const char* term = std::getenv(kTermVariable);
  // Setting kNoColorVariable to an empty value turns colour off too, since only its presence
  // counts.
  const bool colour =
      term != nullptr && std::strcmp(term, "dumb") != 0 && std::getenv(kNoColorVariable) == nullptr;
  if (tty >= 0) {
    LineTerminal terminal(tty, true, colour);
    terminal.owns_fd_ = true;
    return terminal;
  }
  const bool stdout_tty = ::isatty(STDOUT_FILENO) != 0;
  return LineTerminal(STDOUT_FILENO, stdout_tty, colour && stdout_tty);
}

void LineTerminal::SetForeground(int colour) {
  if (!colour_ || colour == shown_foreground_) return;
  if (colour == 7) {
    pending_ += "\x1b[39m";
  } else {
    pending_ += "\x1b[";
    // Bit 3 picks the bright range: 15 becomes 90 + 7 = 97.
    pending_ += std::to_string((colour & 8 ? 90 : 30) + AnsiColour(colour & 7));
    pending_ += 'm';
  }
  shown_foreground_ = colour;
}

void LineTerminal::Stream(uint8_t byte, uint8_t attr) {
  switch (byte) {
    case '\r':
      // A log file gets plain Unix line ends.
      if (is_terminal_) pending_ += '\r';
      break;
    case '\n':
      // Resetting before the line feed leaves the terminal in its own colour between lines; the
      // next glyph sets its colour again.
      SetForeground(7);
      pending_ += '\n';
      Send();
      break;
    case '\b':
      pending_ += '\b';
      break;
    default:
      StreamGlyph(byte, attr);
      break;
  }
}

void LineTerminal::StreamGlyph(uint8_t byte, uint8_t attr) {
  SetForeground(attr & 0x0F);
  AppendCp437Glyph(pending_, byte);
}

void LineTerminal::Beep() { pending_ += '\a'; }

void LineTerminal::Present(const ScreenState&) {
  SetForeground(7);
  Send();
}

// A batch program reads no keys: its input has always ended.
bool LineTerminal::WaitKey(KeyEvent&) { return false; }

void LineTerminal::Send() {
  WriteOut(fd_, pending_);
  pending_.clear();
}

}  // namespace tvx
