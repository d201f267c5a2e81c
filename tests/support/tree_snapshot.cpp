/*
 * Records a folder tree as a map sorted by relative path, and turns two such maps into readable
 * lines. Snapshot starts Walk at the root, and Walk fills one shared map as it recurses, reading
 * file content and extended attributes on the way. Differences compares whole entries and uses
 * Describe only for the wording.
 */
#include "tests/support/tree_snapshot.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> out;
  char names[4096];
  const ssize_t size = ::llistxattr(path.c_str(), names, sizeof names);
  // The names lie back to back, each ended by a NUL: "user.a" and "user.b" give size 14 and
  // offsets 0 and 7. A failed listing returns -1, so the map stays empty.
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t n = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
    out[names + at] = std::string(value, n > 0 ? static_cast<size_t>(n) : 0);
  }
  return out;
}

// Paths are joined without a separator, so root must end in a slash; sub is empty or ends in one.
void Walk(const std::string& root, const std::string& sub, TreeSnapshot& out) {
  DIR* dir = ::opendir((root + sub).c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string rel = sub + name;
    struct stat st {};
    // lstat describes a link itself, so a link to a folder is recorded and not entered.
    if (::lstat((root + rel).c_str(), &st) != 0) continue;
    TreeEntry entry;
    entry.mode = st.st_mode & 07777;
    entry.uid = st.st_uid;
    entry.gid = st.st_gid;
    // A folder's link count depends on the file system and its subfolders, so it is left out of
    // the comparison.
    entry.links = S_ISDIR(st.st_mode) ? 0 : st.st_nlink;
    if (S_ISREG(st.st_mode)) {
      entry.kind = 'f';
      entry.bytes = ReadAll(root + rel);
      entry.attributes = Attributes(root + rel);
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = 'd';
      Walk(root, rel + "/", out);
    } else if (S_ISLNK(st.st_mode)) {
      entry.kind = 'l';
      char target[PATH_MAX];
      // readlink adds no closing NUL, so its result gives the length.
      const ssize_t n = ::readlink((root + rel).c_str(), target, sizeof target);
      entry.target.assign(target, n > 0 ? static_cast<size_t>(n) : 0);
      entry.mode = 0;
    } else if (S_ISFIFO(st.st_mode)) {
      entry.kind = 'p';
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      entry.kind = 'c';
    }
    out[rel] = entry;
  }
  ::closedir(dir);
}

std::string Describe(const TreeEntry& e) {
  char head[96];
  std::snprintf(head, sizeof head, "%c mode %04o owner %d:%d links %d", e.kind,
                static_cast<unsigned>(e.mode), static_cast<int>(e.uid), static_cast<int>(e.gid),
                static_cast<int>(e.links));
  std::string text = head;
  // Content is cut to 60 bytes for the message only; the comparison covers all of it.
  if (e.kind == 'f')
    text += " bytes \"" + e.bytes.substr(0, 60) + (e.bytes.size() > 60 ? "...\"" : "\"");
  if (e.kind == 'l') text += " -> " + e.target;
  for (const auto& [name, value] : e.attributes)
    text += " " + name + "(" + std::to_string(value.size()) + " bytes)";
  return text;
}

}  // namespace

TreeSnapshot Snapshot(const std::string& root) {
  TreeSnapshot out;
  Walk(root, "", out);
  return out;
}

std::string Differences(const TreeSnapshot& expected, const TreeSnapshot& actual) {
  std::string text;
  for (const auto& [path, entry] : expected) {
    const auto it = actual.find(path);
    if (it == actual.end()) {
      text += "missing " + path + " (" + Describe(entry) + ")\n";
    } else if (!(it->second == entry)) {
      text += "changed " + path + ": wanted " + Describe(entry) + ", found " +
              Describe(it->second) + "\n";
    }
  }
  // The first pass cannot meet paths that only actual has.
  for (const auto& [path, entry] : actual) {
    if (expected.count(path) == 0) text += "extra " + path + " (" + Describe(entry) + ")\n";
  }
  return text;
}

}  // namespace tvx::testing
