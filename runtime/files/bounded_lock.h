#pragma once
// An exclusive lock taken without waiting for ever: the screen is
// readable by every account, and any of them may open it and hold a lock
// on it, so a run tries for a few seconds, then gives up with 5 and a
// line that names who holds the lock, as far as /proc tells.
#include <sys/types.h>

#include <string>

#include "runtime/failure/call_site.h"

namespace tvx {

// How long a run tries: kLockTries tries, kLockPauseMs apart.
inline constexpr int kLockTries = 50;
inline constexpr long kLockPauseMs = 100;

// flock(LOCK_EX) on fd within the bound; shown is the file for messages.
// The pauses go through the call table (nanosleep), so that a test waits
// for nothing.
void LockWithinBound(int fd, const std::string& shown, CallSite where = CallSite());

// Who holds a lock on the file open as fd: "pid 812 (less, bob's)" for the
// process that took it, when its fdinfo shows that it holds it still; when
// its fdinfo may not be read (another account's), "pid 812 (less, bob's),
// which took the lock", while that process is there; else those whose
// fdinfo shows that they hold it now; else "another process" (/proc shows
// no other account's processes to an account, nor any to a unit that
// hides them).
std::string LockHolder(int fd);

// The pid in a line of /proc/locks (or of an fdinfo's lock line) that holds
// a lock on dev:ino, or 0. A line reads "1: FLOCK  ADVISORY  WRITE 812
// 08:01:1234 0 EOF"; those of waiters have "->" after the number.
long LockLineHolder(const char* line, dev_t dev, ino_t ino);

}  // namespace tvx
