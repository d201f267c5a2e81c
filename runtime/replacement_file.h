#pragma once
// A file that replaces another atomically: the new bytes go to a temporary
// file beside it, which is synced and renamed over the old name only on
// Commit. Until then the old file is untouched, and the temporary file is
// removed if the run fails or is killed.
#include <string>

#include "runtime/call_site.h"
#include "runtime/file.h"

namespace tvx {

// The temporary files of a replacement are named this prefix and six
// random characters, in the folder of the file they replace.
inline constexpr char kTemporaryPrefix[] = ".tvx";

class ReplacementFile {
 public:
  // Fails as creating path would: 3 for a missing directory, 5 for a
  // directory or a read-only file at the name.
  explicit ReplacementFile(const std::string& path,
                           CallSite where = CallSite());
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  File& file() { return file_; }
  const std::string& temporary_path() const { return temporary_; }

  // Syncs and closes the new file, renames it over the old name and syncs
  // the directory.
  void Commit(CallSite where = CallSite());

 private:
  // Removes the temporary file unless it has been renamed; a member, so
  // that it also acts when the constructor fails half-way.
  struct Pending {
    std::string path;
    bool active = false;
    ~Pending();
  };

  std::string target_;
  std::string temporary_;
  Pending pending_;  // declared before file_: the file is closed first
  File file_;
};

}  // namespace tvx
