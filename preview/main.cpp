// tvxshow: prints an ANSI screen in code page 437 on a UTF-8 terminal, to
// preview what tvx generated. Colours, cursor moves and line ends pass
// through, other escape strings are dropped (preview_filter.h);
// every other byte, the control pictures included, becomes its glyph.
// Stops at a Ctrl-Z, where a SAUCE record may follow.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "preview/ansi_screen.h"
#include "preview/html_page.h"
#include "preview/png_picture.h"
#include "preview/preview_filter.h"
#include "runtime/diagnostics.h"
#include "runtime/info_arguments.h"

namespace {

const char kHelp[] =
    "Usage: tvxshow FILE\n"
    "       tvxshow --html FILE OUT\n"
    "       tvxshow --png FILE OUT\n"
    "       tvxshow [--help | --version]\n"
    "Shows an ANSI screen in code page 437, such as the one tvx writes, on a UTF-8\n"
    "terminal: its colours and cursor moves pass through, other escape strings are\n"
    "dropped, every other byte becomes its glyph, and a Ctrl-Z ends it. Exit status:\n"
    "0, 1 when FILE cannot be read or is not a regular file, 2 for a wrong command\n"
    "line.\n"
    "\n"
    "Manual: man tvxshow (" TVX_MAN_DIR "/tvxshow.1.gz)\n";

// Writes out to standard output and empties it; false, after a line on
// standard error, when standard output will not take it.
bool WriteOut(std::string& out) {
  for (size_t at = 0; at < out.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + at, out.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      tvx::Diagnose(std::string("standard output: ") + std::strerror(errno));
      return false;
    }
    at += static_cast<size_t>(n);
  }
  out.clear();
  return true;
}

// Reads the screen in through a fixed buffer, giving each byte before its
// first Ctrl-Z (where a SAUCE record may follow) to take, and after each
// buffer calling flush, which returns false to stop. False, after a line,
// when the screen cannot be read.
template <typename Take, typename Flush>
bool ReadScreen(int in, const std::string& name, Take take, Flush flush) {
  uint8_t buffer[64 * 1024];
  for (bool ended = false; !ended;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      tvx::Diagnose(name + ": " + std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n && !ended; ++i) {
      ended = buffer[i] == 26;
      if (!ended) take(buffer[i]);
    }
    if (!flush()) return false;
  }
  return true;
}

// The page of the screen at out; false after a line when it cannot be
// written whole.
bool WritePage(const std::string& page, const char* out) {
  const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  bool whole = fd >= 0;
  for (size_t at = 0; whole && at < page.size();) {
    const ssize_t n = ::write(fd, page.data() + at, page.size() - at);
    if (n < 0 && errno == EINTR) continue;
    whole = n > 0;
    if (whole) at += static_cast<size_t>(n);
  }
  const int err = errno;
  if (fd >= 0 && ::close(fd) != 0 && whole) whole = false;
  if (!whole) tvx::Diagnose(std::string(out) + ": " + std::strerror(err != 0 ? err : EIO));
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  tvx::SetProgramName("tvxshow");
  if (const int status = tvx::AnswerHelpOrVersion(argc, argv, "tvxshow " TVX_VERSION, kHelp);
      status >= 0) {
    return status;
  }
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  const bool picture = mode == "--png";
  const bool page = mode == "--html";
  if (argc != (picture || page ? 4 : 2)) {
    tvx::Diagnose("usage: tvxshow FILE, tvxshow --html FILE OUT or tvxshow --png FILE OUT");
    return 2;
  }
  const std::string name = argv[picture || page ? 2 : 1];
  // O_NONBLOCK: a FIFO at the name must not hang the open; only a regular
  // file is shown.
  const int in = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) {
    tvx::Diagnose(name + ": " + std::strerror(errno));
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    tvx::Diagnose(name + ": " +
                  (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
    ::close(in);
    return 1;
  }
  if (picture) {
    ::close(in);
    if (const std::string why = tvx::MakePicture(name, argv[3]); !why.empty()) {
      tvx::Diagnose(std::string(argv[3]) + ": " + why);
      return 1;
    }
    return 0;
  }
  if (page) {
    // The screen's cells, as the terminal would show them, as a page.
    tvx::AnsiScreen screen;
    const bool read = ReadScreen(
        in, name, [&](uint8_t byte) { screen.Feed(byte); }, [] { return true; });
    ::close(in);
    const std::string title = name.substr(name.rfind('/') + 1);
    return read && WritePage(tvx::HtmlPage(screen.cells(), title), argv[3]) ? 0 : 1;
  }
  // Streamed through fixed buffers: memory does not grow with the screen.
  std::string out;
  out.reserve(4 * 64 * 1024 + 64);
  tvx::PreviewFilter filter;
  const bool shown = ReadScreen(
      in, name, [&](uint8_t byte) { filter.Feed(byte, out); }, [&] { return WriteOut(out); });
  ::close(in);
  if (!shown) return 1;
  out += "\x1b[0m\n";
  return WriteOut(out) ? 0 : 1;
}
