#pragma once
// Collects output bytes in a fixed buffer and writes it out when full.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/file.h"

namespace tvx {

class BufferedWriter {
 public:
  explicit BufferedWriter(File& file, size_t capacity = 64 * 1024)
      : file_(file), buffer_(capacity) {}

  void Put(uint8_t byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }
  void Put(std::string_view bytes) {
    for (const char c : bytes) Put(static_cast<uint8_t>(c));
  }
  void Flush();

 private:
  File& file_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

}  // namespace tvx
