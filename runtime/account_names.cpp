#include "runtime/account_names.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

#include "runtime/system_calls.h"

namespace tvx {

std::string AccountName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (Sys().getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  // Group names only ever label a message; the group file is not steered
  // by the board, so the library's own look-up serves.
  group entry{};
  group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return "gid " + std::to_string(gid);
}

}  // namespace tvx
