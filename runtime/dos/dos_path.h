#pragma once
// Room runtime/dos/: the board's DOS formats: DOS paths and short strings.
// It may include runtime/failure/ and runtime/files/; config/ and the
// programs may include it.

// DOS path names, as a DOS board's CONFIG.BBS holds them: "C:\BBS\DATA\".
// A name is a DOS path when it starts with a letter and a colon, or holds a
// backslash. Backslashes (and slashes) separate its parts.
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

struct DosPath {
  char drive = 0;       // 'A' to 'Z'; 0 for the current drive
  bool rooted = false;  // from the drive's root ("C:\BBS"), not its current folder ("C:BBS")
  // Folders, then the file name if any, as written: ".." kept, "." and
  // empty parts left out.
  std::vector<std::string> parts;
};

bool IsDosPath(std::string_view name);

DosPath ParseDosPath(std::string_view name);

// Whether name is a file name DOS can hold: at most 8 characters, then at
// most one dot and 3 more, none of them a control character, a space or
// one of "*+,/:;<=>?[\]| (letter case aside: DOS keeps names in upper case).
bool IsDosFileName(std::string_view name);

// The parts reached from the folder from (parts below a drive's root) by
// walking parts: ".." goes up, and never above the root, as on DOS.
std::vector<std::string> WalkDosPath(std::vector<std::string> from,
                                     const std::vector<std::string>& parts);

}  // namespace tvx
