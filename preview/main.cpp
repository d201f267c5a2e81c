// tvxshow: prints an ANSI screen in code page 437 on a UTF-8 terminal, to
// preview what tvx generated. Colours, cursor moves and line ends pass
// through, other escape strings are dropped (preview_filter.h);
// every other byte, the control pictures included, becomes its glyph.
// Stops at a Ctrl-Z, where a SAUCE record may follow.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "preview/preview_filter.h"
#include "runtime/diagnostics.h"
#include "runtime/info_arguments.h"

namespace {

const char kHelp[] =
    "Usage: tvxshow FILE\n"
    "Shows an ANSI screen in code page 437, such as the one tvx writes, on a UTF-8\n"
    "terminal: its colours and cursor moves pass through, other escape strings are\n"
    "dropped, every other byte becomes its glyph, and a Ctrl-Z ends it. Exit status:\n"
    "0, 1 when FILE cannot be read, 2 for a wrong command line.\n"
    "\n"
    "Manual: man tvxshow (" TVX_MAN_DIR "/tvxshow.1.gz)\n";

}  // namespace

int main(int argc, char** argv) {
  tvx::SetProgramName("tvxshow");
  if (const int status = tvx::AnswerHelpOrVersion(argc, argv, "tvxshow " TVX_VERSION, kHelp);
      status >= 0) {
    return status;
  }
  if (argc != 2) {
    tvx::Diagnose("usage: tvxshow FILE");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    tvx::Diagnose(std::string(argv[1]) + ": " + std::strerror(errno));
    return 1;
  }
  std::string out;
  tvx::PreviewFilter filter;
  for (int c; (c = std::fgetc(in)) != EOF && c != 26;) filter.Feed(static_cast<uint8_t>(c), out);
  // A folder opens, then fails at the first read (EISDIR): nothing shown.
  if (std::ferror(in)) {
    tvx::Diagnose(std::string(argv[1]) + ": " + std::strerror(errno));
    std::fclose(in);
    return 1;
  }
  std::fclose(in);
  out += "\x1b[0m\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
