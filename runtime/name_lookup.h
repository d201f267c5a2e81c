#pragma once
// Finding a board's files whatever letter case the DOS emulator gave them:
// one emulator creates new files in lower case, another in upper case, and
// both find a file whatever its case.
//
// Each part of a path is looked up in its folder: the exact name first;
// when it does not exist, a name that differs only in ASCII letter case:
// the upper-case form first, then the lower-case form, then the first other
// match in byte order. A part with no match is kept as it is, so that a
// missing file or folder is reported under the name asked for.
#include <string>
#include <string_view>

namespace tvx {

// Equal but for ASCII letter case, as DOS compares names.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The path with every part found as above. A missing folder has no other
// names; any other failure to read a folder is raised (no permission to
// read it: 5), rather than guessing which file is meant; when the exact
// name is there, a folder that cannot be listed costs only the warning. When the file itself is
// there under more than one of these names, a warning on standard error says which is used.
std::string FindPath(const std::string& path);

}  // namespace tvx
