// Uncrunch on any stream, into cell memory with guard zones on both sides:
// nothing is written outside, nothing read past the stream (the stream is
// copied to a buffer of its exact size, so AddressSanitizer sees over-reads).
//
// Input: one byte for the destination row, then the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console/screen.h"
#include "editor/uncrunch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t row = data[0] % tvx::kRows;
  const size_t length = size - 1;
  std::unique_ptr<uint8_t[]> stream(new uint8_t[length]);
  std::memcpy(stream.get(), data + 1, length);

  constexpr size_t kGuard = 4096;
  constexpr uint8_t kMark = 0xA5;
  std::vector<uint8_t> memory(kGuard + tvx::kCellMemorySize + kGuard, kMark);
  uint8_t* cells = memory.data() + kGuard;
  const size_t start = row * tvx::kColumns * 2;
  tvx::Uncrunch({stream.get(), length}, {cells + start, tvx::kCellMemorySize - start});
  for (size_t i = 0; i < kGuard; ++i) {
    if (memory[i] != kMark || memory[memory.size() - 1 - i] != kMark) std::abort();
  }
  for (size_t i = 0; i < start; ++i) {
    if (cells[i] != kMark) std::abort();  // rows above the destination stay
  }
  return 0;
}
