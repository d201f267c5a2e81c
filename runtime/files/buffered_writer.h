#pragma once
// Collects output bytes in a fixed buffer and writes it out when full.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/files/file.h"

namespace tvx {

// The buffer is the writer's own (64 KiB, on the stack where it is made),
// so no allocation comes and goes with each screen.
class BufferedWriter {
 public:
  explicit BufferedWriter(File& file) : file_(file) {}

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
  std::array<uint8_t, 64 * 1024> buffer_;
  size_t used_ = 0;
};

}  // namespace tvx
