#pragma once
// USER.LST's read path, in the room that counts it (census.h maps it where
// it can): a file of fixed-size records front to back through a fixed buffer,
// so memory does not grow with the file. The file is read in page-aligned
// chunks into a page-aligned buffer, which is what the page cache copies
// fastest; a record split between two chunks is joined in front of the next.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/failure/call_site.h"
#include "runtime/files/file.h"

namespace tvx {

class RecordReader {
 public:
  static constexpr size_t kChunk = 128 * 1024;

  // Reads from byte offset start, where the file must stand.
  RecordReader(File& file, size_t record_size, uint64_t start = 0);

  // The end is reached when the byte position is at or past the length the
  // file had when the reader started; a partial record is more data.
  bool AtEnd() const { return position_ >= length_; }

  // The next record; a record that cannot be read whole fails with 100.
  const uint8_t* Next(CallSite where = CallSite());

 private:
  struct FreeAligned {
    void operator()(uint8_t* p) const;
  };

  File& file_;
  size_t record_size_;
  size_t front_;  // room before the chunk for a split record, page-aligned
  uint64_t length_;
  uint64_t position_;
  std::unique_ptr<uint8_t, FreeAligned> buffer_;
  size_t begin_ = 0;  // unread bytes are [begin_, end_)
  size_t end_ = 0;
};

}  // namespace tvx
