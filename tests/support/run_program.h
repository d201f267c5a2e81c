#pragma once
// Runs a program as a batch job would: in its own session without a
// controlling terminal, in a given folder, with a given environment.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvx::testing {

struct RunResult {
  int status = -1;       // exit status, or -1 when killed
  int signal = 0;        // the signal that killed it, if any
  std::string output;    // standard output
};

struct RunOptions {
  std::string directory;
  std::map<std::string, std::optional<std::string>> environment;  // nullopt unsets
  std::string input;
};

RunResult RunProgram(const std::string& program, const RunOptions& options);

}  // namespace tvx::testing
