#pragma once
// The census of the user list: local and long-distance users by area code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/host_files.h"
#include "runtime/file.h"

namespace tvx {

struct Census {
  int32_t LocalCount = 0;
  int32_t DistantCount = 0;
  int32_t TotalUsers = 0;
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
  }
};

// How USER.LST is mapped: windows of size bytes, each starting on a
// multiple of alignment in the file. 2 MiB is the size of the page cache's
// large folios, which the kernel can then map whole (by PMD); the window
// must hold at least alignment and one record.
struct CensusWindows {
  size_t size = 16 << 20;
  size_t alignment = 2 << 20;
};

// Reads USER.LST front to back; record 0 is never counted. A partial record
// fails with 100, and so does a list cut short while it is read.
//
// The list is mapped read-only a window at a time, advised as read in
// sequence (so its pages do not push the board's other files out of the
// active list) and as wanting huge pages (so a list read in from disk is
// cached in 2 MiB folios, which the next run maps whole); the records are
// read in place, without copying them out of the page cache. Where a
// window cannot be mapped (a file system without mmap, any mmap error),
// the rest is read through a buffer instead, with the same result.
Census CountUsers(File& user_list, std::string_view area_code, CensusWindows windows = {});

}  // namespace tvx
