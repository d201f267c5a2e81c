#pragma once
// The kernel's protected_hardlinks rule, applied by the program to a file
// it writes into where it stands (a screen rewritten in place, a history
// appended to): a file with other hard links may be another account's,
// linked at the name, and is written only when it is the run's own, in a
// folder that no other account may write (the run's or root's, without
// group or other write bits). Otherwise 5, naming the owner and the links.
#include <sys/stat.h>

#include <string>

#include "runtime/failure/call_site.h"

namespace tvx {

void CheckHardLinks(const std::string& shown, const struct stat& st, const struct stat& folder,
                    CallSite where = CallSite());

}  // namespace tvx
