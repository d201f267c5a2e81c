#include "generator/load_host_config.h"

#include <array>
#include <cerrno>

#include "generator/open_input.h"
#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/short_string.h"

namespace tvx {

HostDirectories LoadHostConfig(Console& console, HostPaths& paths) {
  File file = OpenInputOrStop(console, {paths.ResolveBbsDir("CONFIG.BBS"),
                                        "CONFIG.BBS is not found.  Run Oblivion/2 to create one",
                                        paths.bbs_dir(), "CONFIG.BBS"});
  // A short file fills the front of the record; the rest stays zero, so a
  // field beyond its end reads as an empty directory.
  std::array<uint8_t, kHostConfigRecordSize> record{};
  file.ReadUpTo(record.data(), record.size());
  const File::Identity identity = file.identity();
  file.Close();
  return {std::string(ShortStringAt(record.data() + kDataDirOffset, 255)),
          std::string(ShortStringAt(record.data() + kScreenDirOffset, 255)), identity};
}

}  // namespace tvx
