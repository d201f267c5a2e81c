/*
 * Turns a DOS or Linux directory and file name into one Linux path. Control runs from Resolve,
 * which joins the two and returns a Linux path untouched, through ResolveDos, which settles the
 * drive and the starting folder, to DriveFolder, which finds where that drive lies on Linux. The
 * drives' variables are fixed at construction; LearnHostFolders then adds the drives inferred from
 * BBSDIR, and has to run before relative paths are resolved, as the current folder is matched
 * against known drives only. Each look-up also leaves behind how it went, and a drive's first
 * problem goes to the diagnostics.
 */
#include "generator/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "generator/host_files.h"
#include "runtime/dos/dos_path.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/error_number.h"
#include "runtime/files/path_walk.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"
#include "runtime/process/environment.h"

namespace tvx {
namespace {

// Splits at slashes, dropping empty parts and ".", so "/x//c/./BBS/" gives x, c, BBS. A ".." is
// kept as an ordinary part.
std::vector<std::string> Folders(std::string_view linux_path) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= linux_path.size()) {
    const size_t slash = linux_path.find('/', start);
    const std::string_view part = linux_path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!part.empty() && part != ".") folders.emplace_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return folders;
}

}  // namespace

void SayTried(const std::optional<std::string>& path, std::string_view directory,
              std::string_view name, int err) {
  if (path && !path->starts_with("/")) {
    // Under cron or a unit the current folder is seldom where one thinks.
    char here[PATH_MAX];
    const char* folder = Sys().getcwd(here, sizeof here);
    Diagnose("tried " + *path + " in the current folder " + (folder ? folder : "(unknown)") + ": " +
             ErrorText(err));
  } else if (path) {
    Diagnose("tried " + *path + ": " + ErrorText(err));
  } else {
    // Without a path there was no system call to fail, so the DOS name is shown as joined and err
    // is left out.
    Diagnose("tried " + JoinPath(directory, name) + ": its drive is not mapped");
  }
}

std::optional<std::string> HostPaths::WithClosingSeparator(std::string_view directory,
                                                           std::string_view name) {
  // After "C:" the name is already relative to that drive's current folder, so a separator there
  // would change the meaning to the drive's root.
  if (directory.empty() || directory.ends_with("/") || directory.ends_with("\\") ||
      directory.ends_with(":")) {
    return std::nullopt;
  }
  const std::string fixed = std::string(directory) + (IsDosPath(directory) ? "\\" : "/");
  const std::optional<std::string> path = Resolve(fixed, name);
  struct stat st {};
  // The longer spelling is offered only if it leads to a regular file: "/srv/bbs" with CONFIG.BBS
  // gives "/srv/bbs/" only when /srv/bbs/CONFIG.BBS is there.
  if (!path || Sys().fstatat(AT_FDCWD, path->c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return fixed;
}

HostPaths::HostPaths(std::string_view bbs_dir, Environment env) : bbs_dir_(bbs_dir) {
  if (!env) env = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
  // The one place the drives' variables are read: once, here, so that no
  // look-up depends on another made before it.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string variable = std::string(kDriveVariablePrefix) + drive;
    // A variable that is set but empty is stored too. It differs from an unset one: it stops the
    // drive from being inferred from BBSDIR.
    if (const char* value = env(variable.c_str()); value != nullptr) variables_[drive] = value;
  }
}

std::optional<std::string> HostPaths::ResolveBbsDir(std::string_view name) {
  // No inference here: BBSDIR is what drives are inferred from, so it cannot supply its own drive.
  return Resolve(bbs_dir_, name, false);
}

std::optional<std::string> HostPaths::BbsFolder() {
  const std::optional<std::string> config = ResolveBbsDir("CONFIG.BBS");
  if (!config) return std::nullopt;
  const size_t slash = config->rfind('/');
  // The slash stays on the folder, since names are later joined to it as they stand; no slash at
  // all means the process's current folder.
  return slash == std::string::npos ? std::string() : config->substr(0, slash + 1);
}

std::optional<std::string> HostPaths::Resolve(std::string_view directory, std::string_view name) {
  return Resolve(directory, name, !IsDosPath(bbs_dir_));
}

std::optional<std::string> HostPaths::Resolve(std::string_view directory, std::string_view name,
                                              bool derive) {
  const std::string joined = JoinPath(directory, name);
  // Cleared before the Linux return, so a Linux path leaves "" and not the previous look-up's
  // explanation.
  last_how_.clear();
  if (!IsDosPath(joined)) return joined;
  return ResolveDos(ParseDosPath(joined), derive);
}

std::optional<std::string> HostPaths::ResolveDos(const DosPath& dos, bool derive) {
  char drive = dos.drive;
  std::vector<std::string> from;  // the folder the path starts from, below the drive's root
  // A rooted path with a letter, such as C:\BBS\, does not depend on the current folder. For the
  // others, drive 0 asks for whichever known drive holds the process.
  if (!dos.rooted || drive == 0) {
    const std::optional<CurrentFolder> current = CurrentFolderOn(drive);
    if (current) {
      drive = current->drive;
      if (!dos.rooted) {
        from = current->parts;
        std::string dos_folder = std::string(1, drive) + ":";
        for (const std::string& part : from) dos_folder += "\\" + part;
        // A drive's root needs its backslash added, giving "C:\"; deeper folders such as "C:\BBS"
        // already have theirs.
        last_how_ = "from the current DOS folder " + dos_folder + (from.empty() ? "\\" : "");
      }
    } else if (drive == 0 && dos.rooted) {
      drive = 'C';  // no current drive: "\BBS\" is on C:
    }
  }
  const std::vector<std::string> parts = WalkDosPath(from, dos.parts);
  std::string path;
  // Drive 0 can remain only for a relative path outside every known drive; the result is then
  // relative as well, "DATA\" with U giving DATA/U.
  if (drive != 0) {
    const std::optional<std::string> folder = DriveFolder(drive, parts, derive);
    if (!folder) return std::nullopt;
    path = *folder;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    // No slash before the first part: the drive's folder already ends in one, and a relative path
    // must not begin with one.
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

// Unlike DriveFolder, this reports nothing and infers nothing new, so CurrentFolderOn can try all
// the letters quietly.
std::optional<std::string> HostPaths::KnownFolder(char drive) const {
  if (const auto it = variables_.find(drive); it != variables_.end()) {
    if (it->second.empty()) return std::nullopt;
    return it->second;
  }
  if (const auto it = derived_.find(drive); it != derived_.end()) return it->second;
  return std::nullopt;
}

std::optional<HostPaths::CurrentFolder> HostPaths::CurrentFolderOn(char only) const {
  char here[PATH_MAX];
  if (Sys().getcwd(here, sizeof here) == nullptr) return std::nullopt;
  const std::string cwd = here;
  std::optional<CurrentFolder> best;
  size_t best_length = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    if (only != 0 && drive != only) continue;
    const std::optional<std::string> folder = KnownFolder(drive);
    char resolved[PATH_MAX];
    // getcwd gives a path with symbolic links resolved, so the drive's folder must be resolved too
    // before the two are compared. A folder that cannot be resolved is passed over.
    if (!folder || Sys().realpath(folder->c_str(), resolved) == nullptr) continue;
    std::string root = resolved;
    // With "/" emptied, root + "/" below is "/" and matches any absolute folder; left alone it
    // would be "//" and match none.
    if (root == "/") root.clear();
    // The added slash keeps /x/c from claiming /x/cc.
    const bool inside = cwd == root || cwd.starts_with(root + "/");
    // The longest root wins: with C: on /x and D: on /x/d, a process in /x/d/BBS is in D:\BBS. On
    // equal length the later letter replaces the earlier.
    if (!inside || (best && root.size() < best_length)) continue;
    best = CurrentFolder{drive, Folders(cwd.substr(root.size()))};
    best_length = root.size();
  }
  return best;
}

std::optional<std::string> HostPaths::DriveFolder(char drive, const std::vector<std::string>& parts,
                                                  bool derive) {
  const std::string variable = std::string(kDriveVariablePrefix) + drive;
  // A variable that is set settles the matter, even when empty or wrong; inference is for drives
  // without one.
  if (const auto it = variables_.find(drive); it != variables_.end()) {
    std::string folder = it->second;
    if (folder.empty()) {
      SayOnce(drive, variable + " is empty: set it to the folder of drive " + drive + ":.");
      unmapped_ = drive;
      return std::nullopt;
    }
    struct stat st {};
    if (reported_.count(drive) == 0) {
      if (RetryInterrupted([&] { return Sys().fstatat(AT_FDCWD, folder.c_str(), &st, 0); }) != 0) {
        // Only reported: the path is still built from this folder, and the drive does not count as
        // unmapped.
        SayOnce(drive, variable + " names " + folder + ", which does not exist.");
      } else if (!S_ISDIR(st.st_mode)) {
        SayOnce(drive, variable + " names " + folder + ", which is not a folder.");
      }
    }
    if (folder.back() != '/') folder += '/';
    Explain(std::string("drive ") + drive + ": from " + variable);
    return folder;
  }
  if (derive) {
    const auto learned = derived_.find(drive);
    std::optional<std::string> folder = learned != derived_.end() ? learned->second : Derive(parts);
    // A folder that another drive's variable names is that drive's: the
    // emulator mounts nothing else there, so this drive is not mapped.
    if (folder && NamedByAnotherDrive(drive, *folder)) folder.reset();
    if (folder) {
      Explain(std::string("drive ") + drive + ": from BBSDIR");
      return folder;
    }
  }
  SayOnce(drive,
          std::string("Drive ") + drive + ": is not mapped: set " + variable + " to its folder.");
  unmapped_ = drive;
  return std::nullopt;
}

std::string HostPaths::MapDriveCure() const {
  if (unmapped_ == 0) return "";
  const std::string letter(1, unmapped_);
  return CureText<Cure::kMapDrive>(kDriveVariablePrefix + letter, letter);
}

// The folder of a drive whose path parts (the file name last) are parts,
// found from BBSDIR: BBSDIR without its last k folders, for the largest k
// at which those equal the first k folders of parts.
std::optional<std::string> HostPaths::Derive(const std::vector<std::string>& parts) const {
  // Also keeps the subtraction below from wrapping around.
  if (parts.empty()) return std::nullopt;
  const std::vector<std::string> bbs = Folders(bbs_dir_);
  const size_t dos_folders = parts.size() - 1;
  // For /x/c/BBS/BBS/ and C:\BBS\BBS\DATA\U, k starts at 3, where c differs from BBS; at 2 both
  // folders match, and what is left is /x/c/. Stopping at 1 keeps the unsigned k from passing
  // zero.
  for (size_t k = std::min(bbs.size(), dos_folders); k >= 1; --k) {
    bool match = true;
    for (size_t i = 0; i < k && match; ++i) {
      match = SameIgnoringCase(bbs[bbs.size() - k + i], parts[i]);
    }
    if (!match) continue;
    std::string folder = !bbs_dir_.empty() && bbs_dir_[0] == '/' ? "/" : "";
    for (size_t i = 0; i + k < bbs.size(); ++i) folder += bbs[i] + "/";
    // A relative BBSDIR matched in full, such as "BBS/", leaves nothing, and the drive's root is
    // then the process's current folder.
    if (folder.empty()) folder = "./";
    return folder;
  }
  return std::nullopt;
}

void HostPaths::LearnHostFolders(const std::vector<std::string>& folders) {
  if (IsDosPath(bbs_dir_)) return;  // a DOS BBSDIR derives no drive
  for (const std::string& folder : folders) {
    if (!IsDosPath(folder)) continue;
    // Derive takes the last part for a file name, so "X" fills that place; otherwise the last
    // folder would not be compared.
    const DosPath dos = ParseDosPath(JoinPath(folder, "X"));
    // Unrooted folders are skipped, as their start depends on the drives being learned here. The
    // first folder that maps a drive decides it; later ones leave it alone.
    if (dos.drive == 0 || !dos.rooted || variables_.count(dos.drive) != 0 ||
        derived_.count(dos.drive) != 0) {
      continue;
    }
    const std::vector<std::string> parts = WalkDosPath({}, dos.parts);
    const std::optional<std::string> found = Derive(parts);
    if (found && !NamedByAnotherDrive(dos.drive, *found)) derived_[dos.drive] = *found;
  }
}

// Whether folder is the one another drive's variable names: the same
// path, or the same folder on disk.
bool HostPaths::NamedByAnotherDrive(char drive, const std::string& folder) const {
  // Drops closing slashes, so "/x/c" equals "/x/c/", but keeps a lone "/".
  auto plain = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  struct stat mine {};
  const bool exists = Sys().fstatat(AT_FDCWD, folder.c_str(), &mine, 0) == 0;
  for (const auto& [other, named] : variables_) {
    if (other == drive || named.empty()) continue;
    if (plain(named) == plain(folder)) return true;
    struct stat theirs {};
    // Device and inode together identify a folder, which catches a symbolic link or another
    // spelling that the text comparison misses.
    if (exists && Sys().fstatat(AT_FDCWD, named.c_str(), &theirs, 0) == 0 &&
        theirs.st_dev == mine.st_dev && theirs.st_ino == mine.st_ino) {
      return true;
    }
  }
  return false;
}

// Reads stored drives only: a folder that DriveFolder inferred for a single path is not kept, and
// so not listed.
std::string HostPaths::Drives() const {
  std::string drives;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string how;
    if (const auto it = variables_.find(drive); it != variables_.end() && !it->second.empty()) {
      how = it->second + " from " + kDriveVariablePrefix + drive;
    } else if (const auto learned = derived_.find(drive); learned != derived_.end()) {
      how = learned->second + " inferred from BBSDIR";
    } else {
      continue;
    }
    if (!drives.empty()) drives += ", ";
    drives += std::string(1, drive) + ": " + how;
  }
  return drives;
}

void HostPaths::Explain(const std::string& how) {
  // The newest reason goes in front: ResolveDos notes the current folder first, DriveFolder the
  // drive after it, and the text reads drive first.
  last_how_ = last_how_.empty() ? how : how + ", " + last_how_;
}

void HostPaths::SayOnce(char drive, const std::string& line) {
  // One mark per drive, whatever the problem, so a second, different problem with the same drive
  // stays silent.
  if (reported_.insert(drive).second) Diagnose(line);
}

}  // namespace tvx
