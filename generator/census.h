#pragma once
// The census of the user list: local and long-distance users by area code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/host_files.h"
#include "runtime/files/file.h"

namespace tvx {

// Counted users by the area code their phone number starts with: three
// digits, 000 to 999, in a fixed table. Kept only when asked for (the
// figures in JSON).
struct AreaCodeCounts {
  uint32_t counts[1000] = {};
};

// A record's phone as the census reads it: its length byte and its first
// three characters, in one word read at once (little-endian: the length in
// the lowest byte, then the characters in order). Characters past the
// length are whatever the record holds there.
inline uint32_t PhoneWord(const uint8_t* record) {
  const uint8_t* const p = record + kPhoneOffset;
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The area code as the census compares it: a phone is local when its
// prefix (its first three characters, or the whole phone when it is
// shorter) equals the code exactly, so when the prefix's length is the
// code's and its characters are the code's. A code longer than three
// characters matches no prefix.
struct AreaPrefix {
  constexpr explicit AreaPrefix(std::string_view code)
      : length(code.size() <= 3 ? static_cast<uint32_t>(code.size()) : 4) {
    for (size_t i = 0; i < code.size() && i < 3; ++i) {
      chars |= uint32_t{static_cast<uint8_t>(code[i])} << (8 * i);
    }
    mask = length >= 3 ? 0xFFFFFFu : (1u << (8 * length)) - 1;
  }
  // The characters first: most phones differ there, and the test is then
  // one comparison of the word read.
  bool Local(uint32_t phone) const {
    if ((phone >> 8 & mask) != chars) return false;
    const uint32_t stored = phone & 0xFF;
    return (stored < 3 ? stored : 3) == length;
  }
  uint32_t length;
  uint32_t mask = 0;
  uint32_t chars = 0;
};

struct Census {
  int32_t LocalCount = 0;
  int32_t DistantCount = 0;
  int32_t TotalUsers = 0;
  AreaCodeCounts* by_code = nullptr;  // counted too, when set
  // Counts one user record: a positive status counts, and the phone's
  // prefix decides local or long-distance (AreaPrefix). Inline: it runs
  // once per record, in the census's own loop.
  void Count(const uint8_t* record, const AreaPrefix& area) {
    if (UserStatus(record) <= 0) return;
    ++TotalUsers;
    const uint32_t phone = PhoneWord(record);
    if (area.Local(phone)) {
      ++LocalCount;
    } else {
      ++DistantCount;
    }
    if (by_code != nullptr) {
      // The three characters are digits when none is below '0' (its
      // byte, less '0', has its top bit set; a borrow only reaches the
      // byte above one that is) and none is above '9' (its byte, plus
      // 0x46, has its top bit set, or, from 0xB0 on, less '0' has).
      const uint32_t chars = phone >> 8;
      const uint32_t digits = chars - 0x303030u;
      const uint32_t not_digits = (digits | (chars + 0x464646u)) & 0x808080u;
      if (not_digits == 0 && (phone & 0xFF) >= 3) {
        ++by_code->counts[(digits & 0xFF) * 100 + (digits >> 8 & 0xFF) * 10 + (digits >> 16)];
      }
    }
  }
  void Count(const uint8_t* record, std::string_view area_code) {
    Count(record, AreaPrefix(area_code));
  }
};

// How USER.LST is mapped: windows of size bytes, each starting on a
// multiple of alignment in the file. 2 MiB is the size of the page cache's
// large folios, which the kernel can then map whole (by PMD); the window
// must hold at least alignment and one record.
struct CensusWindows {
  size_t size = 16 << 20;
  size_t alignment = 2 << 20;
  // A window shorter than this gets no advice: it holds no huge page, and
  // the first read-ahead reads it whole.
  size_t advised_from = 2 << 20;
};

// Reads USER.LST front to back; record 0 is never counted. A partial record
// fails with 100, and so does a list cut short while it is read.
//
// The list is mapped read-only a window at a time, advised as read in
// sequence when it is large (so its pages do not push the board's other files out of the
// active list) and as wanting huge pages (so a list read in from disk is
// cached in 2 MiB folios, which the next run maps whole); the records are
// read in place, without copying them out of the page cache. Where a
// window cannot be mapped (a file system without mmap, any mmap error),
// the rest is read through a buffer instead, with the same result.
//
// A board may be writing the list while it is read (a multi-node board): a
// size that is not a whole number of records, or that changed while the
// list was read, is waited out and the census made again from its start,
// kListTries times kListPauseMs apart (through the call table's pauses);
// then 100, with a line that says the list kept changing. So no record is
// counted twice or left out within one run. by_code, when given, is
// counted into as well.
inline constexpr int kListTries = 10;
inline constexpr long kListPauseMs = 100;
Census CountUsers(File& user_list, std::string_view area_code, CensusWindows windows = {},
                  AreaCodeCounts* by_code = nullptr);

}  // namespace tvx
