/*
 * Scans the arguments from left to right and lets the first one it knows decide, so --version
 * before --help prints the version line alone.
 */
#include "runtime/info_arguments.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "runtime/write_out.h"

namespace tvx {

bool AnswerInfoArguments(int argc, char** argv, const char* version_line, const char* help) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      WriteOut(STDOUT_FILENO, help);
      return true;
    }
    if (arg == "--version") {
      WriteOut(STDOUT_FILENO, std::string(version_line) + "\n");
      return true;
    }
  }
  return false;
}

}  // namespace tvx
