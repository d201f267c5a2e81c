#pragma once
// A folder synced, so that a name made or renamed in it lasts through a
// power loss.

namespace tvx {

// How a folder's sync went: err is 0 when it is synced, else the errno of
// the open (opened false) or of the sync. A file system that cannot sync a
// folder (EINVAL) counts as synced: the name stands anyway.
struct FolderSync {
  int err = 0;
  bool opened = true;
};

// The folder open as folder (any descriptor of it, O_PATH too), synced.
FolderSync SyncFolder(int folder);

}  // namespace tvx
