#include "console/screen_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "console/sgr.h"
#include "console/terminal_colours.h"
#include "runtime/error_number.h"
#include "runtime/signals.h"
#include "runtime/write_out.h"

namespace tvx {
namespace {

constexpr int kEscapeWaitMs = 25;
// Autowrap off while running, so that the cell at column 80 of row 25
// never scrolls the terminal; back on, with colours reset and the cursor
// shown, when done.
constexpr char kEnter[] = "\x1b[?7l";
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h";

// What a signal handler needs to put the terminal back.
int g_fd = -1;
termios g_saved{};
volatile std::sig_atomic_t g_resized = 0;

void RestoreFromSignal() {
  if (g_fd < 0) return;
  static constexpr char kSignalLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\r\n";
  (void)!::write(g_fd, kSignalLeave, sizeof kSignalLeave - 1);
  ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

void OnResize(int) { g_resized = 1; }

// Two cells look the same: blanks differ only in their background.
uint16_t Look(uint8_t ch, uint8_t attr) {
  if (ch == ' ' || ch == 0 || ch == 255) return static_cast<uint16_t>(' ' | ((attr & 0x70) << 8));
  return static_cast<uint16_t>(ch | (attr << 8));
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

// An unchanged cell under the terminal's cursor is worth writing again when
// a changed cell follows within a few cells and every cell up to it shows
// in the colours already set with one byte: that is shorter than a move.
bool ScreenTerminal::CheaperToRewrite(const CellMemory& cells, int col, int row) const {
  constexpr int kMaxGap = 3;
  for (int x = col; x <= kColumns && x < col + kMaxGap; ++x) {
    const size_t at = CellOffset(x, row);
    const uint8_t ch = cells[at];
    const uint8_t attr = cells[at + 1];
    if (Look(ch, attr) != Look(shown_[at], shown_[at + 1])) return x > col;
    const bool same_colours = attr == shown_attr_ ||
                              (Look(ch, attr) == Look(' ', static_cast<uint8_t>(shown_attr_)) &&
                               shown_attr_ >= 0);
    if (ch < 32 || ch >= 127 || !same_colours) return false;
  }
  return false;
}

namespace {

// The shortest way from one cell to another.
void AppendMove(std::string& out, int from_x, int from_y, int to_x, int to_y) {
  std::string best = "\x1b[" + std::to_string(to_y) + ";" + std::to_string(to_x) + "H";
  if (from_x < 1) {
    out += best;
    return;
  }
  std::string rel;
  if (to_y == from_y + 1) {
    rel = "\n";
  } else if (to_y == from_y - 1) {
    rel = "\x1b[A";
  } else if (to_y != from_y) {
    out += best;
    return;
  }
  if (to_x == 1 && from_x != 1) {
    rel += "\r";
  } else if (to_x > from_x) {
    rel += to_x == from_x + 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(to_x - from_x) + "C";
  } else if (to_x < from_x) {
    rel += to_x == from_x - 1 ? std::string("\b") : "\x1b[" + std::to_string(from_x - to_x) + "D";
  }
  out += rel.size() < best.size() ? rel : best;
}

}  // namespace

std::unique_ptr<ScreenTerminal> ScreenTerminal::Open() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) FailErrno(errno, "/dev/tty");
  return std::make_unique<ScreenTerminal>(
      fd, true, ColoursForTerm(std::getenv("TERM"), std::getenv("COLORTERM")));
}

ScreenTerminal::ScreenTerminal(int fd, bool owns_fd, int colours)
    : fd_(fd), owns_fd_(owns_fd), colours_(colours) {}

ScreenTerminal::~ScreenTerminal() {
  Restore();
  if (owns_fd_) ::close(fd_);
}

void ScreenTerminal::Start() {
  if (::tcgetattr(fd_, &saved_) != 0) FailErrno(errno, "/dev/tty");
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_fd = fd_;
  g_saved = saved_;
  SetTerminalRestore(RestoreFromSignal);
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) FailErrno(errno, "/dev/tty");
  started_ = true;

  struct sigaction action{};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
  g_resized = 1;
  Send(kEnter);
}

void ScreenTerminal::Restore() {
  if (!started_) return;
  started_ = false;
  Send(kLeave);
  ::tcsetattr(fd_, TCSANOW, &saved_);
  SetTerminalRestore(nullptr);
  g_fd = -1;
}

void ScreenTerminal::CheckSize() {
  if (!g_resized) return;
  g_resized = 0;
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  }
  shown_valid_ = false;  // a resize may have moved or dropped what was shown
}

void ScreenTerminal::AppendAttribute(uint8_t attr) {
  if (shown_attr_ == attr) return;
  shown_attr_ = attr;
  // Light grey on black is the terminal's own colours; black on light grey
  // their reverse. Every change starts from a reset.
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 7;
  out_ += "\x1b[0";
  if (fg == 0 && bg == 7) {
    out_ += ";7";
  } else {
    if (fg >= 8) {
      out_ += colours_ >= 16 ? ";" : ";1;";
      AppendNumber(out_, (colours_ >= 16 ? 90 : 30) + AnsiColour(fg & 7));
    } else if (fg != 7) {
      out_ += ";";
      AppendNumber(out_, 30 + AnsiColour(fg));
    }
    if (bg != 0) {
      out_ += ";";
      AppendNumber(out_, 40 + AnsiColour(bg));
    }
  }
  if (attr & 0x80) out_ += ";5";
  out_ += 'm';
}

void ScreenTerminal::Paint(const ScreenState& screen) {
  CheckSize();
  if (columns_ < kColumns || rows_ < kRows) {
    if (!too_small_) {
      too_small_ = true;
      out_ += "\x1b[0m\x1b[H\x1b[2J";
      out_ += "Please make the window at least 80 columns by 25 rows.";
      shown_attr_ = -1;
    }
    return;
  }
  int cx = -1;  // where the terminal's cursor is; -1 when unknown
  int cy = -1;
  if (!shown_valid_ || too_small_) {
    too_small_ = false;
    AppendAttribute(0x07);
    out_ += "\x1b[H\x1b[2J";  // every cell blank in the terminal's colours
    for (size_t i = 0; i < shown_.size(); i += 2) {
      shown_[i] = ' ';
      shown_[i + 1] = 0x07;
    }
    shown_valid_ = true;
    cx = 1;
    cy = 1;
  } else {
    cx = last_x_;
    cy = last_y_;
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      const uint8_t ch = screen.cells[at];
      const uint8_t attr = screen.cells[at + 1];
      if (Look(ch, attr) == Look(shown_[at], shown_[at + 1]) &&
          !(cx == col && cy == row && CheaperToRewrite(screen.cells, col, row))) {
        continue;
      }
      if (cx != col || cy != row) AppendMove(out_, cx, cy, col, row);
      AppendAttribute(attr);
      AppendCp437Glyph(out_, ch);
      shown_[at] = ch;
      shown_[at + 1] = attr;
      cx = col + 1;
      cy = row;
      if (cx > kColumns) cx = -1;  // stays on column 80 without autowrap: unknown
    }
  }
  if (cx != screen.cursor_x || cy != screen.cursor_y) {
    AppendMove(out_, cx, cy, screen.cursor_x, screen.cursor_y);
  }
  last_x_ = screen.cursor_x;
  last_y_ = screen.cursor_y;
}

void ScreenTerminal::Present(const ScreenState& screen) {
  if (!started_) return;  // nothing is drawn before the program is ready
  last_cells_ = screen.cells;
  Paint(screen);
  if (pending_beep_) {
    out_ += '\a';
    pending_beep_ = false;
  }
  Send(out_);
  out_.clear();
}

bool ScreenTerminal::ReadInput(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready < 0) {
    if (errno == EINTR) return true;
    FailErrno(errno);
  }
  if (ready == 0) {
    decoder_.Timeout(keys_);
    return true;
  }
  uint8_t bytes[256];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    FailErrno(errno);
  }
  if (n == 0) return false;  // the terminal has gone
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i], keys_);
  return true;
}

bool ScreenTerminal::WaitKey(KeyEvent& key) {
  while (keys_.empty()) {
    if (BreakRequested()) {
      key = {3, 0};
      return true;
    }
    if (g_resized) {
      Paint({last_cells_, last_x_, last_y_});
      Send(out_);
      out_.clear();
    }
    if (!ReadInput(decoder_.Pending() ? kEscapeWaitMs : -1)) return false;
  }
  key = keys_.front();
  keys_.pop_front();
  if (key.ch == 3) RequestBreak();  // Ctrl-C is the break key
  return true;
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

void ScreenTerminal::Send(const std::string& bytes) { WriteOut(fd_, bytes); }

}  // namespace tvx
