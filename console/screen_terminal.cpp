#include "console/screen_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/terminal_colours.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/write_out.h"
#include "runtime/process/environment.h"

namespace tvx {
namespace {

constexpr int kEscapeWaitMs = 25;
// Autowrap off while running, so that the cell at column 80 of row 25
// never scrolls the terminal; back on, with colours reset and the cursor
// shown, when done.
constexpr char kEnter[] = "\x1b[?7l";
// Leaving also ends origin mode and the scroll region of a tall window.
constexpr char kLeave[] = "\x1b[?6l\x1b[r\x1b[0m\x1b[?7h\x1b[?25h";
constexpr char kTooSmall[] = "Please make the window at least 80 columns by 24 rows.";
// The console's rows shown: all 25, or the first 24 on the windows most
// terminals open with (80 by 24).
constexpr int kMinRows = 24;

// What the signal handlers need to put the terminal back and take it again.
int g_fd = -1;
termios g_saved{};
termios g_raw{};
// The bytes that put the cursor below what was painted, kept up to date
// after each paint for a handler, which may not work them out itself.
char g_below[32] = "\r\n";
volatile sig_atomic_t g_below_length = 2;

void SetBelow(std::string_view bytes) {
  g_below_length = 0;  // a handler meanwhile writes nothing
  std::memcpy(g_below, bytes.data(), bytes.size());
  g_below_length = static_cast<sig_atomic_t>(bytes.size());
}

void RestoreFromSignal() {
  if (g_fd < 0) return;
  static constexpr char kSignalLeave[] = "\x1b[?6l\x1b[r\x1b[0m\x1b[?7h\x1b[?25h";
  (void)!::write(g_fd, kSignalLeave, sizeof kSignalLeave - 1);
  (void)!::write(g_fd, g_below, static_cast<size_t>(g_below_length));
  ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

void ResumeFromSignal() {
  if (g_fd < 0) return;
  ::tcsetattr(g_fd, TCSANOW, &g_raw);
  (void)!::write(g_fd, kEnter, sizeof kEnter - 1);
}

}  // namespace

std::unique_ptr<ScreenTerminal> ScreenTerminal::Open() {
  const int fd = RetryInterrupted(
      [] { return Sys().openat(AT_FDCWD, "/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC, 0); });
  if (fd < 0) {
    const int err = errno;
    Fail(ErrorNumber(err), "", "needs a terminal (/dev/tty: " + ErrorText(err) + ")");
  }
  return std::unique_ptr<ScreenTerminal>(new ScreenTerminal(
      fd, ColoursForTerm(std::getenv(kTermVariable), std::getenv(kColorTermVariable))));
}

ScreenTerminal::ScreenTerminal(int fd, int colours) : fd_(fd), colours_(colours) {}

ScreenTerminal::~ScreenTerminal() {
  Restore();
  Sys().close(fd_);
}

void ScreenTerminal::Start() {
  if (::tcgetattr(fd_, &saved_) != 0) FailErrno(errno, "/dev/tty");
  termios raw = saved_;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_fd = fd_;
  g_saved = saved_;
  g_raw = raw;
  SetTerminalHandlers(RestoreFromSignal, ResumeFromSignal);
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) FailErrno(errno, "/dev/tty");
  started_ = true;
  InstallResizeHandler();
  shown_.valid = false;
  columns_ = 0;  // measured before the first paint
  WriteOut(fd_, kEnter);
}

void ScreenTerminal::Restore() {
  if (!started_) return;
  keys_.clear();
  Draw();  // a paint put off for keys that are now dropped
  started_ = false;
  WriteOut(fd_, kLeave);
  // The shell's prompt follows the screen, on a line of its own: after the
  // notice of a small window, below it.
  WriteOut(fd_, std::string_view(g_below, static_cast<size_t>(g_below_length)));
  ::tcsetattr(fd_, TCSANOW, &saved_);
  SetTerminalHandlers(nullptr, nullptr);
  g_fd = -1;
}

// Where the prompt goes at the end: the line after the lowest painted row,
// or, when that is the window's last, a new line scrolled in below it.
void ScreenTerminal::Scrolled() {
  if (!started_ || too_small_ || !shown_.valid || rows_ <= kRows + offset_) return;
  // The window has room below: what the terminal shows of the console
  // moves down a row instead of off its top. The cells shown move up within
  // the region, as the console's did, and the row below comes in blank.
  ++offset_;
  std::copy(shown_.cells.begin() + kColumns * 2, shown_.cells.end(), shown_.cells.begin());
  for (int c = 1; c <= kColumns; ++c) {
    shown_.cells[CellOffset(c, kRows)] = ' ';
    shown_.cells[CellOffset(c, kRows) + 1] = 0x07;
  }
  // The region (DECSTBM) and origin mode (DECOM): the painter's rows 1 to
  // 25 are the window's offset_ + 1 to offset_ + 25. Both home the cursor.
  WriteOut(fd_, "\x1b[" + std::to_string(offset_ + 1) + ";" + std::to_string(offset_ + kRows) +
                    "r\x1b[?6h");
  shown_.cursor_x = shown_.cursor_y = -1;
  dirty_ = true;
}

void ScreenTerminal::NoteBelow(int lowest, int rows) {
  // Rows of the window, which the region's do not change: the cursor goes
  // there after origin mode has ended.
  lowest += offset_;
  rows += offset_;
  SetBelow(lowest < rows ? "\x1b[" + std::to_string(lowest + 1) + ";1H"
                         : "\x1b[" + std::to_string(rows) + ";1H\r\n");
}

void ScreenTerminal::CheckSize() {
  if (!TakeResize() && columns_ > 0) return;
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  } else {
    columns_ = kColumns;
    rows_ = kRows;
  }
  shown_.valid = false;  // a resize or a stop may have moved or dropped what was shown
  shown_.attr = -1;
  dirty_ = true;
  if (offset_ != 0) {
    // Painted afresh from the top.
    offset_ = 0;
    WriteOut(fd_, "\x1b[?6l\x1b[r");
  }
}

void ScreenTerminal::Draw() {
  CheckSize();
  if (!dirty_ || cells_ == nullptr) return;
  dirty_ = false;
  std::string out;
  if (columns_ < kColumns || rows_ < kMinRows) {
    if (!too_small_) {
      too_small_ = true;
      out += "\x1b[0m\x1b[H\x1b[2J";
      out += kTooSmall;
      SetBelow("\r\n");  // after the notice, on a line of its own
      shown_.valid = false;
      shown_.attr = -1;
    }
  } else {
    too_small_ = false;
    const int rows = std::min(rows_, kRows);
    Paint({*cells_, cursor_x_, cursor_y_}, shown_, colours_, out, rows);
    NoteBelow(LowestPaintedRow(shown_, rows), rows);
  }
  if (pending_beep_) {
    out += '\a';
    pending_beep_ = false;
  }
  WriteOut(fd_, out);
}

void ScreenTerminal::Present(const ScreenState& screen) {
  if (!started_) return;  // nothing is drawn before the program is ready
  cells_ = &screen.cells;
  cursor_x_ = screen.cursor_x;
  cursor_y_ = screen.cursor_y;
  dirty_ = true;
  // Drawn when no key is waiting: a paste is handled whole, then drawn once.
  if (keys_.empty()) Draw();
}

bool ScreenTerminal::ReadInput(int timeout_ms) {
  // The wake pipe ends the wait for a break or a resize, even one that
  // arrived after the flags were last looked at.
  pollfd p[2] = {{fd_, POLLIN, 0}, {WakeDescriptor(), POLLIN, 0}};
  const int ready = ::poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) {
    if (errno == EINTR) return true;
    FailErrno(errno, "/dev/tty");
  }
  if (p[1].revents != 0) DrainWake();
  if (ready == 0) {
    decoder_.Timeout(keys_);
    return true;
  }
  if (p[0].revents == 0) return true;
  uint8_t bytes[4096];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    FailErrno(errno, "/dev/tty");
  }
  if (n == 0) return false;  // the terminal has gone
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i], keys_);
  return true;
}

bool ScreenTerminal::WaitKey(KeyEvent& key) {
  for (;;) {
    if (BreakRequested()) {
      key = {3, 0};
      return true;
    }
    if (keys_.empty()) {
      Draw();
      if (!ReadInput(decoder_.Pending() ? kEscapeWaitMs : -1)) return false;
      continue;
    }
    key = keys_.front();
    keys_.pop_front();
    if (key.ch == 3) {
      RequestBreak();  // Ctrl-C is the break key
      return true;
    }
    if (key.ch == 26) {
      // Ctrl-Z, which raw mode delivers as a byte: stop as the shell's job
      // control expects; the handler puts the terminal back first and
      // takes it again, with a full repaint, when the job continues.
      std::raise(SIGTSTP);
      continue;
    }
    // Keys typed while the notice shows would act on a screen nobody sees.
    if (too_small_) continue;
    return true;
  }
}

bool ScreenTerminal::HasKey() {
  if (keys_.empty()) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) ReadInput(0);
  }
  return !keys_.empty();
}

void ScreenTerminal::DropKeys() {
  keys_.clear();
  decoder_ = KeyDecoder();
  ::tcflush(fd_, TCIFLUSH);
}

}  // namespace tvx
