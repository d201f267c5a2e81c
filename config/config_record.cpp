/*
 * Moves the configuration between a file and memory as a plain 30-byte image, so a load followed
 * by a save gives back even the bytes past each string's length.
 */
#include "config/config_record.h"

#include <cstring>

#include "runtime/failure/failure.h"

namespace tvx {

ConfigRecord DecodeConfig(const ConfigBytes& bytes) {
  ConfigRecord record;
  std::memcpy(&record, bytes.data(), kConfigRecordSize);
  return record;
}

ConfigBytes EncodeConfig(const ConfigRecord& record) {
  ConfigBytes bytes;
  std::memcpy(bytes.data(), &record, kConfigRecordSize);
  return bytes;
}

bool SameConfig(const ConfigRecord& a, const ConfigRecord& b) {
  return a.OutputName == b.OutputName && a.TemplateName == b.TemplateName &&
         a.AreaCode == b.AreaCode;
}

void SetDefaults(ConfigRecord& record) {
  record.OutputName.Assign("TVX.ANS");
  record.TemplateName.Assign("TVXFRAME.ANS");
  record.AreaCode.Assign("609");
}

ConfigRecord ReadConfig(File& file, CallSite where) {
  ConfigBytes bytes{};
  // The caller may have read or written the file already, so both transfers set the position
  // themselves.
  file.Seek(0, where);
  // Thirty bytes is the least, not the exact size: what follows them in a longer file is ignored.
  if (file.ReadUpTo(bytes.data(), bytes.size(), where) < bytes.size()) {
    Fail(ExitStatus::kShortRecord, file.name(), "shorter than 30 bytes", where);
  }
  return DecodeConfig(bytes);
}

void WriteConfig(File& file, const ConfigRecord& record, CallSite where) {
  const ConfigBytes bytes = EncodeConfig(record);
  file.Seek(0, where);
  file.WriteAll(bytes.data(), bytes.size(), where);
}

}  // namespace tvx
