#pragma once
// Where the board's files are on Linux. CONFIG.BBS names its folders as
// the DOS board software wrote them ("C:\BBS\DATA\"); the board runs under
// a DOS emulator that keeps each drive in a Linux folder.
//
// A DOS path's drive L: is the folder named by TVX_DRIVE_<L>; without one,
// and with BBSDIR a Linux path, it is BBSDIR without the last k folders,
// for the largest k >= 1 at which those equal the first k folders of the
// DOS path (letter case aside): BBSDIR=/home/bbs/dos/c/BBS/ with
// C:\BBS\DATA\ gives C: = /home/bbs/dos/c/. A BBSDIR that is itself a DOS
// path needs its drive's variable.
//
// As on DOS, a drive has a current folder: when the process's current
// folder lies in the folder of a known drive, that drive is the current
// one, and its current folder the matching DOS path (C:\BBS for
// /home/bbs/dos/BBS). A relative path ("DATA\", "..\BBS\DATA\") starts
// there, "L:path" from L's current folder (its root when the process is
// not in L's folder), and ".." climbs up to the drive's root, never above.
// In no drive's folder, a relative path is taken from the process's
// current folder, and a path from the root without a drive is on C:. Every path is then looked up
// whatever the letter case of its parts (name_lookup.h). Linux paths are joined as before:
// directory and name as they stand.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dos/dos_path.h"

namespace tvx {

// After an input's not-found message: the line on standard error with the
// path tried and why it failed (or, on an unmapped drive, the DOS name).
void SayTried(const std::optional<std::string>& path, std::string_view directory,
              std::string_view name, int err);

class HostPaths {
 public:
  using Environment = std::function<const char*(const char*)>;
  // env looks up a variable, getenv by default.
  explicit HostPaths(std::string_view bbs_dir, Environment env = {});

  // Once CONFIG.BBS is read, before any of its folders is resolved: the
  // drives that its rooted DOS folders (C:\BBS\DATA\) find from BBSDIR,
  // whose current folders then count for every path alike, in whatever
  // order the paths are resolved.
  void LearnHostFolders(const std::vector<std::string>& folders);

  // The Linux path of directory + name, or nullopt when it is on a drive
  // that nothing maps; that is said once per drive on standard error, with
  // the variable to set, and the caller goes on as if the file were missing.
  std::optional<std::string> Resolve(std::string_view directory, std::string_view name);
  std::optional<std::string> ResolveBbsDir(std::string_view name);
  // The Linux folder that BBSDIR names ("" for the current one), or nullopt
  // on a drive that nothing maps.
  std::optional<std::string> BbsFolder();
  const std::string& bbs_dir() const { return bbs_dir_; }
  // directory with its closing slash (or backslash, for a DOS path) when
  // it lacks one and then leads to a regular file name: the cure for the
  // commonest mistake with BBSDIR and CONFIG.BBS's folders.
  std::optional<std::string> WithClosingSeparator(std::string_view directory,
                                                  std::string_view name);
  // The drives known so far and where each comes from, for tvx --check:
  // "C: /home/bbs/dos/c/ from TVX_DRIVE_C, D: /x/d/ inferred from BBSDIR";
  // "" when none is.
  std::string Drives() const;
  // How the last Resolve found its DOS path's Linux folder ("drive C: from
  // TVX_DRIVE_C, from the current DOS folder C:\BBS"); "" for a Linux path.
  const std::string& last_how() const { return last_how_; }
  // The last line for a path on a drive that nothing maps, naming the
  // drive's variable; "" when every drive asked for was mapped.
  std::string MapDriveCure() const;

 private:
  std::optional<std::string> Resolve(std::string_view directory, std::string_view name,
                                     bool derive);
  std::optional<std::string> ResolveDos(const DosPath& dos, bool derive);
  // The current folder as DOS sees it: when the process's current folder
  // lies in a drive's folder (only's, when only is not 0), that drive and
  // the parts below its root; the deepest such drive folder.
  struct CurrentFolder {
    char drive = 0;
    std::vector<std::string> parts;
  };
  std::optional<CurrentFolder> CurrentFolderOn(char only) const;
  // A drive's folder as its variable names it, if set.
  std::optional<std::string> KnownFolder(char drive) const;
  std::optional<std::string> DriveFolder(char drive, const std::vector<std::string>& parts,
                                         bool derive);
  std::optional<std::string> Derive(const std::vector<std::string>& parts) const;
  bool NamedByAnotherDrive(char drive, const std::string& folder) const;

  std::string bbs_dir_;
  // A problem with a drive, on standard error the first time only.
  void SayOnce(char drive, const std::string& line);
  void Explain(const std::string& how);

  std::set<char> reported_;
  std::string last_how_;
  char unmapped_ = 0;                      // the last drive found unmapped
  std::map<char, std::string> variables_;  // TVX_DRIVE_<L>, as set (maybe empty)
  std::map<char, std::string> derived_;    // from BBSDIR and CONFIG.BBS's folders
};

}  // namespace tvx
