#include "generator/load_host_config.h"

#include <array>
#include <cerrno>

#include "generator/open_input.h"
#include "runtime/accounts/access_messages.h"
#include "runtime/dos/short_string.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"

namespace tvx {

HostDirectories LoadHostConfig(Console& console, HostPaths& paths, const BoardFolder& board,
                               const Walker& walker, File::Access access) {
  const std::optional<std::string> path = paths.ResolveBbsDir("CONFIG.BBS");
  std::optional<Walked> walked;
  if (path && board.folder.valid()) {
    // BBSDIR is a prefix: what follows its last slash is part of the name.
    const std::string name = path->substr(path->rfind('/') + 1);
    walked = walker.OpenFile(board.folder.get(), board.shown, name, File::OpenFlags(access));
  } else if (path) {
    walked = walker.OpenFile(AT_FDCWD, "", *path, File::OpenFlags(access));  // no folder there
  }
  InputFile input{
      std::move(walked),
      "CONFIG.BBS is not found.  Run Oblivion/2 to create one",
      paths.bbs_dir(),
      "CONFIG.BBS",
      &walker,
      [&]() -> std::string {
        if (!path) return paths.MapDriveCure();
        if (paths.bbs_dir().empty()) {
          return "to mend: set BBSDIR to the board's folder, the one that holds CONFIG.BBS, "
                 "with its closing slash (BBSDIR=/srv/bbs/)";
        }
        if (const auto fixed = paths.WithClosingSeparator(paths.bbs_dir(), "CONFIG.BBS")) {
          return "to mend: BBSDIR lacks its closing slash: set BBSDIR=" + ShellWord(*fixed);
        }
        return "to mend: set BBSDIR to the board's folder, the one that holds CONFIG.BBS";
      },
      access};
  File file = OpenInputOrStop(console, input);
  // A short file fills the front of the record; the rest stays zero, so a
  // field beyond its end reads as an empty directory.
  std::array<uint8_t, kHostConfigRecordSize> record{};
  file.ReadUpTo(record.data(), record.size());
  const File::Identity identity = file.identity();
  file.Close();
  return {std::string(ShortStringAt(record.data() + kDataDirOffset, 255)),
          std::string(ShortStringAt(record.data() + kScreenDirOffset, 255)), identity,
          input.walked->shown, input.walked->other_case || board.other_case};
}

}  // namespace tvx
