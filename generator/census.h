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

struct Census {
  int32_t LocalCount = 0;
  int32_t DistantCount = 0;
  int32_t TotalUsers = 0;
  AreaCodeCounts* by_code = nullptr;  // counted too, when set
  // Counts one user record: a positive status counts, and the first three
  // characters of the phone number decide local or long-distance. Inline:
  // it runs once per record, in the census's own loop.
  void Count(const uint8_t* record, std::string_view area_code) {
    if (UserStatus(record) <= 0) return;
    ++TotalUsers;
    // The prefix is the phone's first three characters, or the whole phone
    // when it is shorter; local when it equals the area code exactly.
    // Compared by hand: a library call per record costs more than the
    // three bytes.
    const std::string_view phone = UserPhone(record);
    const size_t length = phone.size() < 3 ? phone.size() : 3;
    bool local = length == area_code.size();
    for (size_t i = 0; local && i < length; ++i) local = phone[i] == area_code[i];
    if (local) {
      ++LocalCount;
    } else {
      ++DistantCount;
    }
    if (by_code != nullptr && length == 3) {
      const unsigned a = static_cast<unsigned>(phone[0] - '0');
      const unsigned b = static_cast<unsigned>(phone[1] - '0');
      const unsigned c = static_cast<unsigned>(phone[2] - '0');
      if (a < 10 && b < 10 && c < 10) ++by_code->counts[a * 100 + b * 10 + c];
    }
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
