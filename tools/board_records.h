#pragma once
// The one writer of board record bytes, for make_board and the tests:
// TVX.CFG, the first record of CONFIG.BBS and the records of USER.LST,
// laid out at the offsets the programs read them from.
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/host_files.h"

namespace tvx::records {

// A length byte and the text, at offset at of record.
inline void PutShortString(std::string& record, size_t at, std::string_view text) {
  record[at] = static_cast<char>(text.size());
  record.replace(at + 1, text.size(), text);
}

inline std::string ConfigBytes(std::string_view output, std::string_view templ,
                               std::string_view area) {
  std::string bytes(30, '\0');
  PutShortString(bytes, 0, output.substr(0, 12));
  PutShortString(bytes, 13, templ.substr(0, 12));
  PutShortString(bytes, 26, area.substr(0, 3));
  return bytes;
}

inline std::string HostConfigBytes(std::string_view data_dir, std::string_view screen_dir) {
  std::string record(kHostConfigRecordSize, '\0');
  PutShortString(record, kDataDirOffset, data_dir.substr(0, 255));
  PutShortString(record, kScreenDirOffset, screen_dir.substr(0, 255));
  return record;
}

inline std::string UserRecordBytes(std::string_view phone, int16_t status) {
  std::string record(kUserRecordSize, '\0');
  PutShortString(record, kPhoneOffset, phone.substr(0, 255));
  const auto bits = static_cast<uint16_t>(status);
  record[kStatusOffset] = static_cast<char>(bits & 0xFF);
  record[kStatusOffset + 1] = static_cast<char>(bits >> 8);
  return record;
}

}  // namespace tvx::records
