#pragma once
// The account of a uid, for the switch of a run started as root: its
// name, its group and its supplementary groups.
//
// When /etc/nsswitch.conf names files first for both passwd and group,
// the account is read from /etc/passwd and its groups from /etc/group,
// through the call table and parsed as strictly as glibc's own files
// module takes them: the C library's NSS would otherwise load modules
// (libnss_systemd, say) on every run, which cost more than the run's own
// work. When the files do not hold the uid, or a line of them does not
// parse (a "+" or "-" line of compat, a field out of place), NSS is asked
// as before. A group that only another source names is then not among the
// groups: that can only take access away from the run, never give any.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/call_site.h"

namespace tvx {

struct Account {
  std::string name;
  gid_t group = 0;
  std::vector<gid_t> groups;  // supplementary, the account's group among them
};

// From the files alone; nullopt when they may not answer (see above).
std::optional<Account> AccountFromFiles(uid_t uid);

// From the files where they answer, else from NSS. No entry, or a look-up
// that fails, ends the run with 5; subject names the folder for the line.
Account LookUpAccount(uid_t uid, const std::string& subject, CallSite where = CallSite());

}  // namespace tvx
