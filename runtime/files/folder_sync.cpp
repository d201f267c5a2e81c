/*
 * Opens the folder anew through ".", since fsync refuses an O_PATH descriptor, and syncs that one;
 * the descriptor closes itself on every return.
 */
#include "runtime/files/folder_sync.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/kernel/descriptor.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {

FolderSync SyncFolder(int folder) {
  const Descriptor fd(RetryInterrupted(
      [&] { return Sys().openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); }));
  if (!fd.valid()) return {errno, false};
  if (RetryInterrupted([&] { return Sys().fsync(fd.get()); }) != 0 && errno != EINVAL) {
    return {errno, true};
  }
  return {};
}

}  // namespace tvx
