#pragma once
// Everything on disk below a folder, for comparing a whole board before
// and after a run: each entry's kind, bytes (regular files), link target,
// mode, owner, group, link count and extended attributes (the POSIX ACL
// among them).
#include <sys/types.h>

#include <map>
#include <string>

namespace tvx::testing {

struct TreeEntry {
  char kind = '?';  // f file, d folder, l link, p pipe, c device
  std::string bytes;
  std::string target;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  std::map<std::string, std::string> attributes;  // extended, by name
  bool operator==(const TreeEntry&) const = default;
};

// Keyed by the path below root ("screens/TVX.ANS").
using TreeSnapshot = std::map<std::string, TreeEntry>;

TreeSnapshot Snapshot(const std::string& root);
// The differences, one line each; "" when the two are the same.
std::string Differences(const TreeSnapshot& expected, const TreeSnapshot& actual);

}  // namespace tvx::testing
