#pragma once
// A length-prefixed string of at most N single-byte characters, stored as
// one length byte and N character bytes. Bytes past the length are kept as
// they are, so a record read and written back stays byte for byte the same.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tvx {

template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  uint8_t length = 0;
  std::array<uint8_t, N> chars{};

  // A stored length beyond the capacity counts as the capacity.
  std::size_t size() const { return std::min<std::size_t>(length, N); }

  std::string_view view() const { return {reinterpret_cast<const char*>(chars.data()), size()}; }

  // Keeps the first N characters of text; bytes past the new length stay.
  void Assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.begin(), n, chars.begin());
    length = static_cast<uint8_t>(n);
  }

  // Equal when the lengths and the characters are; case-sensitive.
  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
};

// Reads the string whose length byte is at data[0]; at most cap characters
// follow it in the buffer.
inline std::string_view ShortStringAt(const uint8_t* data, std::size_t cap) {
  const std::size_t n = std::min<std::size_t>(data[0], cap);
  return {reinterpret_cast<const char*>(data + 1), n};
}

}  // namespace tvx
