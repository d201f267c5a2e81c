#pragma once
// Room runtime/accounts/: an account's name, group and groups. It may
// include runtime/failure/ and runtime/kernel/; runtime/files/ (for the
// names in its messages), runtime/process/ and the programs may include
// it.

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

#include "runtime/failure/call_site.h"

namespace tvx {

struct Account {
  std::string name;
  gid_t group = 0;
  std::vector<gid_t> groups;  // supplementary, the account's group among them
};

// The name of uid, or of gid, for messages: from the files where they
// answer (as for the account), else from NSS; "uid N" or "gid N" when
// there is no entry or the look-up fails.
std::string AccountName(uid_t uid);
std::string GroupName(gid_t gid);

// From the files alone; nullopt when they may not answer (see above).
std::optional<Account> AccountFromFiles(uid_t uid);

// One line of /etc/passwd or /etc/group as glibc's files module takes it:
// blanks before it skipped, then a comment or nothing (skipped), or the
// fields. A line that holds a NUL (where the module's line would end), a
// "+" or "-" line, or one whose fields do not parse exactly is unparsed:
// the files are then not read here at all.
enum class LineKind { kSkipped, kEntry, kUnparsed };
struct PasswdLine {
  std::string_view name;
  unsigned long uid = 0;
  unsigned long gid = 0;
};
LineKind ParsePasswdLine(std::string_view line, PasswdLine& out);
struct GroupLine {
  std::string_view name;
  unsigned long gid = 0;
  std::string_view members;  // as written: comma-separated
};
LineKind ParseGroupLine(std::string_view line, GroupLine& out);
// Whether name is one of members, each taken, as the module takes it,
// after the blanks before it; empty members are none.
bool HasMember(std::string_view members, std::string_view name);

// From the files where they answer, else from NSS. No entry, or a look-up
// that fails, ends the run with 5; subject names the folder for the line.
Account LookUpAccount(uid_t uid, const std::string& subject, CallSite where = CallSite());

}  // namespace tvx
