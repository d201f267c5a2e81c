#pragma once
// The generated screen, written so that a failure never costs the previous
// one. Normally the new bytes go to a temporary file beside it, locked while
// it is written, which gets the old screen's owner, group and mode, and is
// synced and renamed over the screen only on Commit; the previous screen
// stays until then, and the temporary file is removed if the run fails or
// is killed (one left by a run killed outright is removed by the next run
// in that folder).
//
// The one path that is not atomic: when the folder may not be written but
// the screen may, or the screen has other hard links (which a rename would
// cut off), the screen is rewritten in place: truncated at Begin, written,
// synced. A failure after Begin leaves it partly written.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "runtime/call_site.h"
#include "runtime/file.h"

namespace tvx {

// The temporary files of a replacement are named this prefix and six
// random characters, in the folder of the file they replace.
inline constexpr char kTemporaryPrefix[] = ".tvx";

class ReplacementFile {
 public:
  // Follows symbolic links at path, dangling ones too, to the file to write.
  // Fails as creating it would: 3 for a missing folder, 5 when it is not a
  // regular file or is read-only, 150 on a read-only file system.
  explicit ReplacementFile(const std::string& path, CallSite where = CallSite());
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  File& file() { return file_; }
  bool in_place() const { return in_place_; }
  const std::string& temporary_path() const { return temporary_; }

  // Before the first byte is written: in place, the screen is truncated.
  void Begin(CallSite where = CallSite());
  // Syncs the new bytes and puts them in place. After the rename, a failure
  // to close or to sync the folder is only a warning: the new screen is in
  // place, and the run's status says so.
  void Commit(CallSite where = CallSite());

 private:
  // Removes the temporary file unless it has been renamed; a member, so
  // that it also acts when the constructor fails half-way.
  struct Pending {
    std::string path;
    bool active = false;
    ~Pending();
  };

  void CreateTemporary(const struct stat* old, CallSite where);

  std::string target_;
  std::string temporary_;
  bool in_place_ = false;
  Pending pending_;  // declared before file_: the file is closed first
  File file_;
};

// Removes the temporary files in folder (empty: the current one) that runs
// killed outright left behind: those of this program's names that no
// running program holds locked. Best effort: what cannot be read is left.
void RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace tvx
