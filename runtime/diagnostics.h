#pragma once
// Lines on standard error that name the program: warnings, and the cause
// that goes with a failure. The report line itself stays on standard
// output (run_reported.h).
#include <string_view>

namespace tvx {

void SetProgramName(const char* name);
const char* ProgramName();

// "PROGRAM: text" and a line end, on standard error; a closed or broken
// standard error is no failure.
void Diagnose(std::string_view text);

}  // namespace tvx
