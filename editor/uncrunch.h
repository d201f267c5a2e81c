#pragma once
// Paints a crunched screen image straight into cell memory. The stream is
// a sequence of codes: colours, next row, runs of blanks or of a character,
// and single characters.
#include <cstdint>
#include <span>

namespace tvx {

// Decodes stream into destination, a slice of cell memory that begins
// where row 1 of the image goes. A run cut off by the end of the stream
// stops there; cells that would fall past the end of destination are not
// written.
void Uncrunch(std::span<const uint8_t> stream, std::span<uint8_t> destination);

}  // namespace tvx
