/*
 * Writes the program's messages to standard error, each as one line: Diagnose puts g_name before
 * the escaped text and passes the whole line to WriteOut in one call.
 */
#include "runtime/diagnostics.h"

#include <unistd.h>

#include <string>

#include "runtime/write_out.h"

namespace tvx {
namespace {

const char* g_name = "tvx";

}  // namespace

// Keeps the pointer, not a copy, so the string must outlive every later use of the name.
void SetProgramName(const char* name) { g_name = name; }
const char* ProgramName() { return g_name; }

std::string EscapeControls(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up pass through unchanged instead of counting as negative,
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte == 0x1B) {
      out += "\\e";
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

void Diagnose(std::string_view text) {
  std::string line = g_name;
  line += ": ";
  line += EscapeControls(text);
  // Added after the escaping, which would have turned it into a backslash and an n.
  line += '\n';
  WriteOut(STDERR_FILENO, line);
}

}  // namespace tvx
