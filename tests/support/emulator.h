#pragma once
// The command that starts a built program: the program itself, or, in a
// build for another architecture, the emulator the build runs its tests
// under (CMAKE_CROSSCOMPILING_EMULATOR) followed by the program, since
// nothing else here can start a foreign binary.
#include <string>
#include <vector>

namespace tvx::testing {

std::vector<std::string> ProgramCommand(const std::string& program);
// The same as one line for a shell.
std::string ShellCommand(const std::string& program);

}  // namespace tvx::testing
