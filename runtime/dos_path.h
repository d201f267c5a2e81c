#pragma once
// DOS path names, as a DOS board's CONFIG.BBS holds them: "C:\BBS\DATA\".
// A name is a DOS path when it starts with a letter and a colon, or holds a
// backslash. Backslashes (and slashes) separate its parts; ".." never
// climbs above the drive's root (or, in a relative path, above the folder
// it is relative to), as on DOS.
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

struct DosPath {
  char drive = 0;       // 'A' to 'Z'; 0 for a path relative to the current folder
  std::vector<std::string> parts;  // folders, then the file name if any
};

bool IsDosPath(std::string_view name);

// A path with a leading backslash but no drive is on drive C:.
DosPath ParseDosPath(std::string_view name);

}  // namespace tvx
