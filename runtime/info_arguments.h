#pragma once
// -h, --help and --version: answered on standard output with status 0,
// before anything is read or written and without a terminal. Any other
// argument is ignored, as the programs have always ignored them, so that a
// caller that passes arguments keeps working.
namespace tvx {

// Returns true when an argument asked for the help or the version, which
// has then been written.
bool AnswerInfoArguments(int argc, char** argv, const char* version_line, const char* help);

}  // namespace tvx
