/*
 * Turns a stream of codes into character and attribute bytes. Uncrunch keeps the current attribute
 * and passes each cell to CellWriter, which tracks the position and drops what lies past the end.
 */
#include "editor/uncrunch.h"

#include <cstddef>

namespace tvx {
namespace {

constexpr size_t kRowCells = 80;

class CellWriter {
 public:
  explicit CellWriter(std::span<uint8_t> cells) : cells_(cells) {}
  void Put(uint8_t ch, uint8_t attr) {
    const size_t at = position_ * 2;
    if (at + 1 < cells_.size()) {
      cells_[at] = ch;
      cells_[at + 1] = attr;
    }
    // Advances even for a dropped cell, so position and row stay true to the image.
    ++position_;
  }
  void NextRow() {
    // Counts from the row's start, not from the last cell written.
    row_start_ += kRowCells;
    position_ = row_start_;
  }

 private:
  std::span<uint8_t> cells_;
  size_t position_ = 0;
  size_t row_start_ = 0;
};

}  // namespace

void Uncrunch(std::span<const uint8_t> stream, std::span<uint8_t> destination) {
  // The length is a 16-bit count, as the stored images give it.
  const size_t length = stream.size() & 0xFFFF;
  CellWriter out(destination);
  uint8_t attr = 0;
  size_t i = 0;
  while (i < length) {
    const uint8_t code = stream[i++];
    if (code <= 15) {
      attr = static_cast<uint8_t>((attr & 0xF0) | code);
    } else if (code <= 23) {
      // The mask keeps blink and foreground: 0x0E with code 17 gives 0x1E.
      attr = static_cast<uint8_t>((attr & 0x8F) | ((code - 16) << 4));
    } else if (code == 24) {
      out.NextRow();
    } else if (code == 25) {
      if (i + 1 > length) return;
      // The count is one less than the run: 0 writes one cell, 255 writes 256.
      for (int n = stream[i++]; n >= 0; --n) out.Put(' ', attr);
    } else if (code == 26) {
      if (i + 2 > length) return;
      const int n = stream[i];
      const uint8_t ch = stream[i + 1];
      i += 2;
      for (int k = n; k >= 0; --k) out.Put(ch, attr);
    } else if (code == 27) {
      attr ^= 0x80;
    } else if (code >= 32) {
      out.Put(code, attr);
    }
    // 28 to 31: no effect
  }
}

}  // namespace tvx
