#pragma once
// The host board's files that the generator reads: the first record of
// CONFIG.BBS and the records of USER.LST.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/file.h"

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
  // How CONFIG.BBS was found, for tvx --check: its path, and whether a
  // part of it has another letter case than asked.
  std::string ConfigShown;
  bool ConfigOtherCase = false;
};

// Directory and name joined as they stand, with no separator added. A NUL
// byte ends the name.
std::string JoinPath(std::string_view directory, std::string_view name);

// The two fields of a user record that the census reads; inline, as the
// census calls them for every record.
inline std::string_view UserPhone(const uint8_t* record) {
  return {reinterpret_cast<const char*>(record + kPhoneOffset + 1), record[kPhoneOffset]};
}
inline int16_t UserStatus(const uint8_t* record) {
  const auto low = record[kStatusOffset];
  const auto high = record[kStatusOffset + 1];
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

}  // namespace tvx
