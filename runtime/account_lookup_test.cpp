/*
 * Runs AccountFromFiles and LookUpAccount over a table of file contents, with two entries of the
 * call table replaced. Each case writes its files to a fresh folder, maps the /etc paths to them,
 * and makes both calls before the table is put back. The count of NSS calls and the failure number
 * then show which way LookUpAccount went.
 */
#include "runtime/account_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/failure.h"
#include "runtime/system_calls.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// The three files, served through the call table from a folder of the
// test's; NSS answers nothing and counts that it was asked.
std::map<std::string, std::string> g_files;
// Set back to 0 for each case, since NoEntry only adds to it.
int g_nss_calls = 0;

int ServedOpenat(int folder, const char* name, int flags, mode_t mode) {
  if (const auto it = g_files.find(name); it != g_files.end()) {
    return RealSystemCalls().openat(AT_FDCWD, it->second.c_str(), flags, mode);
  }
  return RealSystemCalls().openat(folder, name, flags, mode);
}

// Returning 0 with a null result is how getpwuid_r says that the uid has no entry, as opposed to a
// failed look-up. LookUpAccount then fails before it asks for groups, so getgrouplist needs no
// replacement.
int NoEntry(uid_t, passwd*, char*, size_t, passwd** found) {
  ++g_nss_calls;
  *found = nullptr;
  return 0;
}

TEST(AccountLookup, ReadsTheFilesWhenNsswitchPutsThemFirst) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/sh\n"
      "bbs:x:1001:1001:The board:/home/bbs:/bin/sh\n"
      "bbs2:x:1001:1002::/:/bin/sh\n";  // a second entry of the uid: the first counts
  // For bbs this gives 20 from dialout and 4 from adm, after the 1001 that comes from passwd. The
  // video line lists bbs2, which a comparison by prefix would wrongly take for bbs.
  const std::string group =
      "root:x:0:\n"
      "bbs:x:1001:\n"
      "dialout:x:20:bbs,sysop\n"
      "video:x:44:sysop,bbs2\n"
      "adm:x:4:sysop,bbs";  // no line end at the end
  const std::string both = "passwd: files systemd\ngroup: files [NOTFOUND=return] systemd\n";
  // Where answered is false, account is left empty and is not compared.
  const struct {
    const char* name;
    std::string nsswitch, passwd, group;
    uid_t uid;
    bool answered;
    Account account;
  } kCases[] = {
      {"files first", both, passwd, group, 1001, true, {"bbs", 1001, {1001, 20, 4}}},
      {"comments and blank lines",
       "# a comment\n\n  passwd:\tfiles\ngroup: files\n",
       "# the board\n\n" + passwd,
       "\n# groups\n" + group,
       1001,
       true,
       {"bbs", 1001, {1001, 20, 4}}},
      {"group's line before passwd's",
       "group: files\npasswd: files\n",
       passwd,
       group,
       1001,
       true,
       {"bbs", 1001, {1001, 20, 4}}},
      {"another source first for passwd",
       "passwd: systemd files\ngroup: files\n",
       passwd,
       group,
       1001,
       false,
       {}},
      {"another source first for group",
       "passwd: files\ngroup: sss files\n",
       passwd,
       group,
       1001,
       false,
       {}},
      {"no line for group", "passwd: files\n", passwd, group, 1001, false, {}},
      {"the uid not in the files", both, passwd, group, 2000, false, {}},
      {"a compat line", both, "+@boards::::::\n" + passwd, group, 1001, false, {}},
      {"a uid that is no number", both, "bbs:x:10O1:1001::/:/bin/sh\n", group, 1001, false, {}},
      {"a field too many", both, "bbs:x:1001:1001::/:/bin/sh:x\n", group, 1001, false, {}},
      {"a group line that does not parse", both, passwd, group + "\nbroken:x:\n", 1001, false, {}},
  };
  for (const auto& c : kCases) {
    testing::TempDir dir;
    testing::WriteAll(dir / "nsswitch.conf", c.nsswitch);
    testing::WriteAll(dir / "passwd", c.passwd);
    testing::WriteAll(dir / "group", c.group);
    g_files = {{"/etc/nsswitch.conf", dir / "nsswitch.conf"},
               {"/etc/passwd", dir / "passwd"},
               {"/etc/group", dir / "group"}};
    g_nss_calls = 0;
    // The whole table is saved and put back before the first assertion, because a failed ASSERT_EQ
    // leaves the test at once and would otherwise leave the replacements in place for later tests.
    const SystemCalls saved = Sys();
    Sys().openat = ServedOpenat;
    Sys().getpwuid_r = NoEntry;
    // This direct call does not touch NSS, so a count of 1 comes from LookUpAccount below.
    const std::optional<Account> found = AccountFromFiles(c.uid);
    int failure = 0;
    try {
      LookUpAccount(c.uid, "board");
    } catch (const Failure& f) {
      failure = f.number();
    }
    Sys() = saved;
    ASSERT_EQ(found.has_value(), c.answered) << c.name;
    // NSS is asked exactly when the files do not answer.
    EXPECT_EQ(g_nss_calls, c.answered ? 0 : 1) << c.name;
    EXPECT_EQ(failure, c.answered ? 0 : 5) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->name, c.account.name) << c.name;
    EXPECT_EQ(found->group, c.account.group) << c.name;
    // Compared as vectors, so the order counts too: the account's group first, then the order of
    // the group file.
    EXPECT_EQ(found->groups, c.account.groups) << c.name;
  }
}

}  // namespace
}  // namespace tvx
