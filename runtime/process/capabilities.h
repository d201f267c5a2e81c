#pragma once
// What a run may do beyond its account's rights: nothing it was handed.
// A parent may start a program with capabilities (systemd's
// AmbientCapabilities=, a file capability, a root that switched with the
// securebits that keep them), and those would let the run read or write
// what its account may not. After the account switch, and in a run that
// never was root, every set is cleared and then read back; a run that
// stays root keeps root's rights to the files but not those that change
// who it is, and hands nothing on.
#include "runtime/failure/call_site.h"

namespace tvx {

// Before the switch, as root: clears the securebits that would keep the
// capabilities across setuid (SECBIT_KEEP_CAPS, SECBIT_NO_SETUID_FIXUP),
// so that the kernel clears them as the switch is made. Locked bits stay;
// SettleCapabilities still clears the sets.
void ClearKeepingSecurebits();

// After the board's folder is opened (and the account switched): a run
// that is not root clears every capability set, the ambient set among
// them; a root run clears its inheritable and ambient sets and drops
// CAP_SETUID, CAP_SETGID and CAP_SETPCAP. Then the sets are read back: a
// capability left ends the run with 5, naming it.
void SettleCapabilities(CallSite where = CallSite());

}  // namespace tvx
