/*
 * Turns ids into names with the reentrant look-ups, and words a refused write from the file's mode
 * bits and owner.
 */
#include "runtime/account_names.h"

#include <grp.h>
#include <pwd.h>

#include <cstdio>
#include <vector>

#include "runtime/system_calls.h"

namespace tvx {

std::string AccountName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  // The name found points into this buffer, so the return copies it out first; an entry too big
  // for it gives the number.
  std::vector<char> buffer(16384);
  if (Sys().getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  if (Sys().getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->gr_name;
  }
  return "gid " + std::to_string(gid);
}

std::string WhyNotWritable(const struct stat& st) {
  char mode[8];
  // Without the file type bits at most four octal digits remain: 0100644 prints as 0644, well
  // within mode.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if ((st.st_mode & 0222) == 0) {
    return std::string("no write bit is set (mode ") + mode +
           "), which keeps it from both programs";
  }
  const std::string self = AccountName(Sys().geteuid());
  return "the run is " + self + "'s and the file " + AccountName(st.st_uid) + "'s, mode " + mode +
         ", which " + self + " may not write";
}

}  // namespace tvx
