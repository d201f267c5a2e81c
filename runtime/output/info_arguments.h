#pragma once
// The command line of each program: -h or --help and --version are
// answered on standard output before anything is read or written and
// without a terminal, with status 0, or with the failure number of the
// write when standard output takes it not (`tvx --version >/dev/full`:
// 101). Any other argument ends the program at once, before anything is
// read or written, with one line naming it and the usage line on standard
// error, and status kUsageStatus: a sysop typing `tvx --dry-run` gets no
// real run.
#include "runtime/failure/exit_status.h"

namespace tvx {

inline constexpr int kUsageStatus = Code(ExitStatus::kUsage);

// -h, --help and --version alone: -1 when none is given, else the status
// to end with, the answer written.
int AnswerHelpOrVersion(int argc, char** argv, const char* version_line, const char* help);

// The same, and any other argument refused. Returns -1 when the program is
// to run, else the status to end with, the answer or the refusal written.
int AnswerInfoArguments(int argc, char** argv, const char* version_line, const char* help,
                        const char* usage);

}  // namespace tvx
