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

#include "preview/png_picture.h"
#include "preview/preview_filter.h"
#include "runtime/diagnostics.h"
#include "runtime/info_arguments.h"

namespace {

const char kHelp[] =
    "Usage: tvxshow FILE\n"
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

}  // namespace

int main(int argc, char** argv) {
  tvx::SetProgramName("tvxshow");
  if (const int status = tvx::AnswerHelpOrVersion(argc, argv, "tvxshow " TVX_VERSION, kHelp);
      status >= 0) {
    return status;
  }
  const bool picture = argc >= 2 && std::string_view(argv[1]) == "--png";
  if (argc != (picture ? 4 : 2)) {
    tvx::Diagnose("usage: tvxshow FILE, or tvxshow --png FILE OUT");
    return 2;
  }
  const std::string name = argv[picture ? 2 : 1];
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
  // Streamed through fixed buffers: memory does not grow with the screen.
  uint8_t buffer[64 * 1024];
  std::string out;
  out.reserve(4 * sizeof buffer + 64);
  tvx::PreviewFilter filter;
  bool ended = false;
  while (!ended) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      tvx::Diagnose(name + ": " + std::strerror(errno));
      ::close(in);
      return 1;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == 26) {  // Ctrl-Z: the end of the screen
        ended = true;
        break;
      }
      filter.Feed(buffer[i], out);
    }
    if (!WriteOut(out)) {
      ::close(in);
      return 1;
    }
  }
  ::close(in);
  out += "\x1b[0m\n";
  return WriteOut(out) ? 0 : 1;
}
