#pragma once
// A program started as root becomes the account that owns its board before
// it opens any file of the board: the group, the supplementary groups of
// that account's entry, then the user id, so that it cannot switch back.
// The owner is read from the folder as opened (fstat of its descriptor),
// and the run then works relative to that descriptor, so a folder swapped
// for another one by name cannot choose the account. From then on the run
// is exactly that account's run. A board that root owns keeps the run
// root's, and the run then trusts only root's folders, links and steering
// files (Trust::kRootOnly, path_walk.h). This is what logrotate's su and
// cron's per-account tables give, with no setting needed.
#include <optional>
#include <string>

#include "runtime/failure/call_site.h"
#include "runtime/files/path_walk.h"
#include "runtime/kernel/descriptor.h"

namespace tvx {

struct BoardFolder {
  Descriptor folder;  // invalid when the folder is missing or unmapped
  std::string shown;  // its path for messages, "" for the current folder
  std::string asked;  // its path as given
  Trust trust = Trust::kOwnAndRoot;
  bool other_case = false;    // a part of its path was found in another letter case
  bool through_link = false;  // a link was followed on the way
};

// folder is the board's folder, "" the current one, nullopt one on a drive
// that nothing maps. Opens it; run as root, becomes the account that owns
// it. A missing folder leaves a root run root's, trusting only root. An
// owner without an account entry, a failed look-up or a failed switch ends
// the run with 5.
BoardFolder OpenBoardFolder(const std::optional<std::string>& folder, CallSite where = CallSite());

}  // namespace tvx
