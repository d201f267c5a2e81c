#pragma once
// A run that stays root (its board's folder is root's) must not let another
// account steer it: no folder or symbolic link on a path it opens may
// belong to another account, or be writable by another account without the
// sticky bit. Otherwise a link or a folder swapped in by that account could
// make root write, create or read any file. systemd-tmpfiles calls this an
// unsafe path transition.
#include <string>

#include "runtime/call_site.h"

namespace tvx {

// Whether paths are checked; off until the account switch arms it.
void SetPathGuard(bool armed);

// When armed: every folder from the root down to path's file, and every
// link on the way (followed, to its end), is root's and writable by no
// other account unless sticky. Otherwise fails with 5, naming path, the
// part and the account, and saying to run as that account. A part that
// does not exist ends the check: opening it then fails on its own.
void GuardPath(const std::string& path, CallSite where = CallSite());

}  // namespace tvx
