/*
 * Splits the emulator setting into words and puts the program after them; the shell line joins the
 * same words with spaces, adding no quotes.
 */
#include "tests/support/emulator.h"

#include <sstream>

namespace tvx::testing {

std::vector<std::string> ProgramCommand(const std::string& program) {
  std::vector<std::string> command;
  std::istringstream words(TVX_TEST_EMULATOR);
  // Splits at white space alone; quotes do not group words.
  for (std::string word; words >> word;) command.push_back(word);
  command.push_back(program);
  return command;
}

std::string ShellCommand(const std::string& program) {
  std::string line;
  for (const std::string& word : ProgramCommand(program)) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

}  // namespace tvx::testing
