#include "generator/host_files.h"

#include "runtime/short_string.h"

namespace tvx {

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += name;
  if (const auto nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
  return path;
}

std::string_view UserPhone(const uint8_t* record) {
  return ShortStringAt(record + kPhoneOffset, 255);
}

int16_t UserStatus(const uint8_t* record) {
  const auto low = record[kStatusOffset];
  const auto high = record[kStatusOffset + 1];
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

}  // namespace tvx
