#pragma once
// Reads a file of fixed-size records front to back through a fixed buffer
// of whole records, so memory does not grow with the file.
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <vector>

#include "runtime/file.h"

namespace tvx {

class RecordReader {
 public:
  RecordReader(File& file, size_t record_size, size_t records_per_buffer = 64);

  // The end is reached when the byte position is at or past the length the
  // file had when the reader started; a partial record is more data.
  bool AtEnd() const { return position_ >= length_; }

  // The next record; a record that cannot be read whole fails with 100.
  const uint8_t* Next(std::source_location where = std::source_location::current());

 private:
  File& file_;
  size_t record_size_;
  uint64_t length_;
  uint64_t position_ = 0;
  std::vector<uint8_t> buffer_;
  size_t filled_ = 0;
  size_t offset_ = 0;
};

}  // namespace tvx
