// tvxshow: prints an ANSI screen in code page 437 on a UTF-8 terminal, to
// preview what tvx generated. Escape sequences and line ends pass through;
// every other byte, the control pictures included, becomes its glyph.
// Stops at a Ctrl-Z, where a SAUCE record may follow.
#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "runtime/info_arguments.h"

namespace {

const char kHelp[] =
    "Usage: tvxshow FILE\n"
    "Shows an ANSI screen in code page 437, such as the one tvx writes, on a UTF-8\n"
    "terminal: its colours and cursor moves pass through, every other byte becomes its\n"
    "glyph, and a Ctrl-Z ends it. Exit status: 0, 1 when FILE cannot be read, 2 for\n"
    "a wrong command line.\n"
    "\n"
    "Manual: man tvxshow (" TVX_MAN_DIR "/tvxshow.1.gz)\n";

}  // namespace

int main(int argc, char** argv) {
  if (tvx::AnswerInfoArguments(argc, argv, "tvxshow " TVX_VERSION, kHelp)) return 0;
  if (argc != 2) {
    std::fputs("usage: tvxshow FILE\n", stderr);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string out;
  bool in_escape = false;
  for (int c; (c = std::fgetc(in)) != EOF && c != 26;) {
    const auto byte = static_cast<uint8_t>(c);
    if (in_escape) {
      out += static_cast<char>(byte);
      in_escape = !(byte >= 0x40 && byte <= 0x7E && byte != '[');
    } else if (byte == 27) {
      out += '\x1b';
      in_escape = true;
    } else if (byte == '\r' || byte == '\n') {
      out += static_cast<char>(byte);
    } else {
      tvx::AppendCp437Glyph(out, byte);
    }
  }
  // A folder opens, then fails at the first read (EISDIR): nothing shown.
  if (std::ferror(in)) {
    std::perror(argv[1]);
    std::fclose(in);
    return 1;
  }
  std::fclose(in);
  out += "\x1b[0m\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
