#pragma once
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

// text with each control byte (0x00-0x1F, 0x7F) as an escape: \n, \r, \t,
// \e, or \xNN.
std::string EscapeControls(std::string_view text);

}  // namespace tvx
