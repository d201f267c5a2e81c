/*
 * Serves records out of one buffer: filled_ marks the end of the bytes read and offset_ the next
 * record, and the file is read again only when less than a record lies between them.
 */
#include "runtime/record_reader.h"

#include <fcntl.h>

#include <cstring>

#include "runtime/failure.h"

namespace tvx {

RecordReader::RecordReader(File& file, size_t record_size, size_t records_per_buffer)
    : file_(file),
      record_size_(record_size),
      length_(file.Size()),
      buffer_(record_size * records_per_buffer) {
  ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

const uint8_t* RecordReader::Next(std::source_location where) {
  if (filled_ - offset_ < record_size_) {
    // Keep the bytes of a partial record at the front, then refill.
    const size_t kept = filled_ - offset_;
    std::memmove(buffer_.data(), buffer_.data() + offset_, kept);
    filled_ = kept + file_.ReadUpTo(buffer_.data() + kept, buffer_.size() - kept, where);
    offset_ = 0;
    if (filled_ < record_size_) Fail(100, where);
  }
  // The pointer leads into the buffer, so its bytes hold only until a later call refills it.
  const uint8_t* record = buffer_.data() + offset_;
  offset_ += record_size_;
  position_ += record_size_;
  return record;
}

}  // namespace tvx
