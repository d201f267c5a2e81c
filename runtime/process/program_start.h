#pragma once
// What both programs do first, in this order: closed standard descriptors
// opened on /dev/null (before any other file), the program's name for its
// lines on standard error, and the signal handling.
namespace tvx {

void StartProgram(const char* name);

}  // namespace tvx
