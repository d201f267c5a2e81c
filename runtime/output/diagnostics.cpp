/*
 * Puts each message on standard error as one line, built whole and handed to WriteOut in a single
 * call. The name in front is one pointer for the whole process, which SetProgramName replaces and
 * Diagnose reads afresh for every line.
 */
#include "runtime/output/diagnostics.h"

#include <unistd.h>

#include <string>

#include "runtime/output/write_out.h"

namespace tvx {
namespace {

const char* g_name = "tvx";

}  // namespace

// Keeps the pointer, not a copy: the string must outlive every later Diagnose and ProgramName
// call.
void SetProgramName(const char* name) { g_name = name; }
const char* ProgramName() { return g_name; }

std::string EscapeControls(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // C1 controls, raw (0x9B is CSI on many terminals) or as UTF-8
    // (U+0080 to U+009F: C2 80 to C2 9F), are escaped as C0 ones are.
    const bool c1 = byte >= 0x80 && byte <= 0x9F;
    const bool utf8_c1 = byte == 0xC2 && i + 1 < text.size() &&
                         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // Comes before the other branches because 0xC2 alone would pass as printable. The ++i takes
    // the second byte too, so it is not escaped again: C2 9B gives \xC2\x9B, while C2 A0 is copied
    // unchanged.
    if (utf8_c1) {
      hex(byte);
      hex(static_cast<unsigned char>(text[++i]));
    } else if (c1) {
      hex(byte);
    } else if (byte >= 0x20 && byte != 0x7F) {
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
      hex(byte);
    }
  }
  return out;
}

void Diagnose(std::string_view text) {
  std::string line = g_name;
  line += ": ";
  line += EscapeControls(text);
  line += '\n';
  WriteOut(STDERR_FILENO, line);
}

}  // namespace tvx
