#pragma once
// Room runtime/output/: lines on the standard streams, the held output of
// -q, the report of a run's end and the common command line. It may
// include runtime/failure/ and runtime/kernel/; the rooms above it and the
// programs may include it.

// Lines on standard error that name the program: warnings, and the cause
// that goes with a failure. The report line itself stays on standard
// output (run_reported.h).
#include <string_view>

namespace tvx {

void SetProgramName(const char* name);
const char* ProgramName();

// "PROGRAM: text" and a line end, on standard error; a closed or broken
// standard error is no failure. Control bytes in text (names may hold
// them) are written escaped, so that the line stays one line and cannot
// move the terminal's cursor or forge another line.
void Diagnose(std::string_view text);

// text with each control as an escape: the C0 bytes (0x00-0x1F) and 0x7F
// as \n, \r, \t, \e or \xNN; the C1 controls, raw (0x80-0x9F) or in UTF-8
// (C2 80 to C2 9F), as \xNN each byte.
std::string EscapeControls(std::string_view text);

}  // namespace tvx
