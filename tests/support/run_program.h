#pragma once
// Runs a program as a batch job would: in its own session without a
// controlling terminal, in a given folder, with a given environment.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvx::testing {

struct RunResult {
  int status = -1;     // exit status, or -1 when killed
  int signal = 0;      // the signal that killed it, if any
  std::string output;  // standard output
  std::string errors;  // standard error
};

struct RunOptions {
  std::string directory;
  std::map<std::string, std::optional<std::string>> environment;  // nullopt unsets
  std::string input;
  std::vector<int> closed;        // standard descriptors to leave closed (0, 1, 2)
  bool broken_output = false;     // standard output a pipe nobody reads any more
  std::vector<int> ignored;       // signals ignored when the program starts
  long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, if set
  long memory_limit = -1;         // RLIMIT_DATA in bytes, if set
  long address_space_limit = -1;  // RLIMIT_AS in bytes, if set
  long descriptor_limit = -1;     // RLIMIT_NOFILE, if set
  // uid (and gid) to run as, with no groups; needs root. The program then
  // runs from a copy that every account can reach.
  int as_user = -1;
  // A command that starts the program (setpriv and its flags, say), run
  // as the test's account; the program then runs from such a copy too.
  std::vector<std::string> launcher;
  std::vector<std::string> arguments;
};

RunResult RunProgram(const std::string& program, const RunOptions& options);

}  // namespace tvx::testing
