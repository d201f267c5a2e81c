#include "generator/census.h"

#include "generator/host_files.h"
#include "runtime/record_reader.h"

namespace tvx {

void Census::Count(const uint8_t* record, std::string_view area_code) {
  if (UserStatus(record) <= 0) return;
  ++TotalUsers;
  const std::string_view prefix = UserPhone(record).substr(0, 3);
  if (prefix == area_code) {
    ++LocalCount;
  } else {
    ++DistantCount;
  }
}

Census CountUsers(File& user_list, std::string_view area_code) {
  Census census;
  RecordReader reader(user_list, kUserRecordSize);
  reader.Next();  // record 0 belongs to no user
  while (!reader.AtEnd()) census.Count(reader.Next(), area_code);
  return census;
}

}  // namespace tvx
