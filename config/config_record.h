#pragma once
// Room config/: the TVX.CFG record, its defaults, load and save. It may
// include runtime/failure/, runtime/files/ and runtime/dos/; tvx's
// generator/ and tvxcfg's editor/ include it.

// TVX.CFG: one 30-byte record shared by the generator and the editor.
#include <array>
#include <cstdint>

#include "runtime/dos/short_string.h"
#include "runtime/failure/call_site.h"
#include "runtime/files/file.h"

namespace tvx {

struct ConfigRecord {
  ShortString<12> OutputName;    // offset 0
  ShortString<12> TemplateName;  // offset 13
  ShortString<3> AreaCode;       // offset 26
};
static_assert(sizeof(ConfigRecord) == 30, "ConfigRecord is stored as it is in memory");

inline constexpr uint32_t kConfigRecordSize = 30;
inline constexpr const char* kConfigFileName = "TVX.CFG";

using ConfigBytes = std::array<uint8_t, kConfigRecordSize>;
ConfigRecord DecodeConfig(const ConfigBytes& bytes);
ConfigBytes EncodeConfig(const ConfigRecord& record);

// Same when all three fields are equal as strings: bytes past the lengths
// take no part.
bool SameConfig(const ConfigRecord& a, const ConfigRecord& b);

void SetDefaults(ConfigRecord& record);

// Reads the record at offset 0; a file shorter than 30 bytes fails with 100.
ConfigRecord ReadConfig(File& file, CallSite where = CallSite());
// Writes the 30 bytes at offset 0; the rest of the file stays as it was.
void WriteConfig(File& file, const ConfigRecord& record, CallSite where = CallSite());

}  // namespace tvx
