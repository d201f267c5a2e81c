#pragma once
// A program started as root becomes the account that owns its board before
// it opens any file of the board: the group, the supplementary groups of
// that account's entry, then the user id, so that it cannot switch back.
// From then on the run is exactly that account's run. A board that root
// owns keeps the run root's, with every path it opens checked
// (path_guard.h). This is what logrotate's su and cron's per-account
// tables give, with no setting needed.
#include <optional>
#include <string>

#include "runtime/call_site.h"

namespace tvx {

// folder is the board's folder; "" is the current one. Does nothing unless
// the effective user id is 0. A folder that cannot be looked at, or none
// (nullopt: on a drive that nothing maps), leaves the run root's, guarded.
// A switch that fails ends the run with 5.
void BecomeOwnerOf(const std::optional<std::string>& folder, CallSite where = CallSite());

}  // namespace tvx
