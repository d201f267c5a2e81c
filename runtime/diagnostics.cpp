#include "runtime/diagnostics.h"

#include <unistd.h>

#include <string>

#include "runtime/write_out.h"

namespace tvx {
namespace {

const char* g_name = "tvx";

}  // namespace

void SetProgramName(const char* name) { g_name = name; }
const char* ProgramName() { return g_name; }

void Diagnose(std::string_view text) {
  std::string line = g_name;
  line += ": ";
  line += text;
  line += '\n';
  WriteOut(STDERR_FILENO, line);
}

}  // namespace tvx
