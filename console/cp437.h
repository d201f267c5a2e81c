#pragma once
// Code page 437 glyphs, including the pictures of the bytes below 32.
#include <cstdint>
#include <string>

namespace tvx {

char32_t Cp437ToUnicode(uint8_t byte);
// The code page 437 byte that shows code_point, or 0 when none does.
uint8_t UnicodeToCp437(char32_t code_point);
// Appends the UTF-8 form of the glyph of byte.
void AppendCp437Glyph(std::string& out, uint8_t byte);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace tvx
