/*
 * Hands out records from one buffer that is refilled a chunk at a time. Next returns a pointer
 * into that buffer, so a record must be used before the following call, which may overwrite it.
 * Callers ask AtEnd first.
 */
#include "generator/record_reader.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/failure/failure.h"

namespace tvx {
namespace {

constexpr size_t kPage = 4096;

}  // namespace

void RecordReader::FreeAligned::operator()(uint8_t* p) const { std::free(p); }

RecordReader::RecordReader(File& file, size_t record_size, uint64_t start)
    : file_(file),
      record_size_(record_size),
      front_((record_size + kPage - 1) / kPage * kPage),
      length_(file.Size()),
      position_(start) {
  buffer_.reset(static_cast<uint8_t*>(std::aligned_alloc(kPage, front_ + kChunk)));
  if (!buffer_) throw std::bad_alloc();
  begin_ = end_ = front_;
  ::posix_fadvise(file.fd(), static_cast<off_t>(start), 0, POSIX_FADV_SEQUENTIAL);
}

const uint8_t* RecordReader::Next(CallSite where) {
  uint8_t* const buffer = buffer_.get();
  if (end_ - begin_ < record_size_) {
    // Move the start of a split record just before the chunk, then read.
    const size_t kept = end_ - begin_;
    // With 2389-byte records, 54 fit the first 131072-byte chunk and 2066 bytes are left; they
    // move to offset 2030, so the record runs on unbroken into the chunk read at 4096.
    std::memmove(buffer + front_ - kept, buffer + begin_, kept);
    begin_ = front_ - kept;
    end_ = front_ + file_.ReadUpTo(buffer + front_, kChunk, where);
    if (end_ - begin_ < record_size_)
      Fail(ExitStatus::kShortRecord, file_.name(), "a record could not be read whole", where);
  }
  const uint8_t* record = buffer + begin_;
  begin_ += record_size_;
  position_ += record_size_;
  return record;
}

}  // namespace tvx
