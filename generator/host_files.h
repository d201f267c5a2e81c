#pragma once
// The host board's files that the generator reads: the first record of
// CONFIG.BBS and the records of USER.LST.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/file.h"

namespace tvx {

inline constexpr size_t kHostConfigRecordSize = 8865;
inline constexpr size_t kDataDirOffset = 326;
inline constexpr size_t kScreenDirOffset = 569;

inline constexpr size_t kUserRecordSize = 2389;
inline constexpr size_t kPhoneOffset = 72;
inline constexpr size_t kStatusOffset = 271;

// Directory prefixes from CONFIG.BBS, and which file it was.
struct HostDirectories {
  std::string DataDir;
  std::string ScreenDir;
  File::Identity ConfigIdentity;
};

// Directory and name joined as they stand, with no separator added. A NUL
// byte ends the name.
std::string JoinPath(std::string_view directory, std::string_view name);

// The two fields of a user record that the census reads.
std::string_view UserPhone(const uint8_t* record);
int16_t UserStatus(const uint8_t* record);

}  // namespace tvx
