/*
 * Turns the command line into an exit status, or -1 to let the program run. The search for help
 * and version covers all the arguments before any is refused, so `--dry-run --help` prints the
 * help.
 */
#include "runtime/output/info_arguments.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/failure/error_number.h"
#include "runtime/output/diagnostics.h"
#include "runtime/output/write_out.h"

namespace tvx {
namespace {

// Writes all of text to standard output; the status: 0, or the failure
// number of the write that failed, said on standard error.
int Answer(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno; counting it as a full device ends a loop that might
      // otherwise never finish. The number is saved before Diagnose, whose own write may change
      // errno.
      const int err = n < 0 ? errno : ENOSPC;
      Diagnose(std::string("standard output: ") + std::strerror(err));
      return ErrorNumber(err);
    }
    // A pipe or terminal may take only part of the text; the rest goes round again.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

int AnswerHelpOrVersion(int argc, char** argv, const char* version_line, const char* help) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return Answer(help);
    if (arg == "--version") return Answer(std::string(version_line) + "\n");
  }
  return -1;
}

int AnswerInfoArguments(int argc, char** argv, const char* version_line, const char* help,
                        const char* usage) {
  if (const int status = AnswerHelpOrVersion(argc, argv, version_line, help); status >= 0) {
    return status;
  }
  if (argc > 1) {
    // With several arguments, just the first is named.
    Diagnose(std::string("unknown argument: ") + argv[1]);
    WriteOut(STDERR_FILENO, std::string(usage) + "\n");
    return kUsageStatus;
  }
  return -1;
}

}  // namespace tvx
