#include "generator/load_host_config.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "generator/open_input.h"
#include "runtime/accounts/access_messages.h"
#include "runtime/dos/short_string.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/output/diagnostics.h"
#include "runtime/process/environment.h"

namespace tvx {

HostDirectories LoadHostConfig(Console& console, HostPaths& paths, const BoardFolder& board,
                               const Walker& walker, File::Access access) {
  const std::optional<std::string> path = paths.ResolveBbsDir("CONFIG.BBS");
  std::optional<Walked> walked;
  if (path && board.folder.valid()) {
    // BBSDIR is a prefix: what follows its last slash is part of the name.
    const std::string name = path->substr(path->rfind('/') + 1);
    try {
      walked = walker.OpenFile(board.folder.get(), board.shown, name, File::OpenFlags(access));
    } catch (Failure& failure) {
      // A board folder this account may open but not search (root's,
      // 0700): which folder, and the command that lets the run through.
      if (failure.number() == Code(ExitStatus::kAccessDenied)) {
        UnsearchableNotes(*path, [&](std::string line) { failure.Note(std::move(line)); });
      }
      throw;
    }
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
          return CureText<Cure::kSetBbsDirWithSlash>();
        }
        if (const auto fixed = paths.WithClosingSeparator(paths.bbs_dir(), "CONFIG.BBS")) {
          return CureText<Cure::kAddBbsDirSlash>(ShellWord(*fixed));
        }
        return CureText<Cure::kSetBbsDir>();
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

void RefuseJoinedBbsDir(Console& console, std::string_view bbs_dir) {
  // A setting's name, in capitals, and its "=": what no board's folder holds.
  size_t at = std::string_view::npos;
  for (const std::string_view name : {std::string_view("TVX_"), std::string_view("BBSDIR=")}) {
    for (size_t from = bbs_dir.find(name); from != std::string_view::npos;
         from = bbs_dir.find(name, from + 1)) {
      size_t end = from;
      while (end < bbs_dir.size() &&
             ((bbs_dir[end] >= 'A' && bbs_dir[end] <= 'Z') || bbs_dir[end] == '_' ||
              (bbs_dir[end] >= '0' && bbs_dir[end] <= '9'))) {
        ++end;
      }
      if (end < bbs_dir.size() && bbs_dir[end] == '=') at = std::min(at, from);
    }
  }
  if (at == std::string_view::npos) return;
  const std::string setting(bbs_dir.substr(at, bbs_dir.find('=', at) - at + 1));
  console.SetTextColor(15);
  console.WriteLine(kBanner);
  console.WriteLine("CONFIG.BBS is not found.  Run Oblivion/2 to create one");
  const std::string file = RunByUnit()
                               ? std::string(TVX_CONF_DIR "/NAME.conf, the settings of tvx@NAME,")
                               : std::string("the line that sets it");
  Diagnose("BBSDIR is \"" + std::string(bbs_dir) + "\", which holds the next setting, " + setting +
           ", too: in " + file +
           " a backslash at the end of BBSDIR's line joined the next line to it");
  // The path as it was written: a drive and one folder lost only its two
  // backslashes (C:BBS was C:\BBS\); a deeper one, which, is the sysop's to say.
  const std::string_view before = bbs_dir.substr(0, at);
  std::string path = "C:\\BBS\\";
  if (before.size() > 2 && before[1] == ':' &&
      before.substr(2).find_first_of("/\\") == std::string_view::npos) {
    path = std::string(before.substr(0, 2)) + "\\" + std::string(before.substr(2)) + "\\";
  }
  Diagnose(CureText<Cure::kQuoteBbsDir>(path));
  throw Stop(ExitStatus::kStopped);
}

}  // namespace tvx
