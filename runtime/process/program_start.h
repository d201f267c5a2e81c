#pragma once
// Room runtime/process/: the program's start, its standard descriptors,
// capabilities, the switch to the board's account and the names of the
// environment's variables. It may include runtime/failure/,
// runtime/kernel/, runtime/output/, runtime/accounts/ and runtime/files/;
// the programs may include it.

// What each program does first, in this order: closed standard descriptors
// opened on /dev/null (before any other file), the program's name for its
// lines on standard error, and the signal handling.
namespace tvx {

void StartProgram(const char* name);

}  // namespace tvx
