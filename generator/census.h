#pragma once
// The census of the user list: local and long-distance users by area code.
#include <cstdint>
#include <string_view>

#include "runtime/file.h"

namespace tvx {

struct Census {
  int32_t LocalCount = 0;
  int32_t DistantCount = 0;
  int32_t TotalUsers = 0;

  // Counts one user record: a positive status counts, and the first three
  // characters of the phone number decide local or long-distance.
  void Count(const uint8_t* record, std::string_view area_code);
};

// Reads USER.LST front to back; record 0 is never counted. A partial record
// fails with 100, and so does a list cut short while it is read.
//
// The list is mapped read-only in windows of kCensusWindow bytes and the
// records are read in place, without copying them out of the page cache.
// Where a window cannot be mapped (a file system without mmap, any mmap
// error), the rest is read through a buffer instead, with the same result.
inline constexpr size_t kCensusWindow = 8 << 20;
Census CountUsers(File& user_list, std::string_view area_code);

}  // namespace tvx
