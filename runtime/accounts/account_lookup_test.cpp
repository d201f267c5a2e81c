#include "runtime/accounts/account_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// The three files, served through the call table from a folder of the
// test's; NSS answers nothing and counts that it was asked.
std::map<std::string, std::string> g_files;
int g_nss_calls = 0;

int ServedOpenat(int folder, const char* name, int flags, mode_t mode) {
  if (const auto it = g_files.find(name); it != g_files.end()) {
    return RealSystemCalls().openat(AT_FDCWD, it->second.c_str(), flags, mode);
  }
  return RealSystemCalls().openat(folder, name, flags, mode);
}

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
  const std::string group =
      "root:x:0:\n"
      "bbs:x:1001:\n"
      "dialout:x:20:bbs,sysop\n"
      "video:x:44:sysop,bbs2\n"
      "adm:x:4:sysop,bbs";  // no line end at the end
  const std::string both = "passwd: files systemd\ngroup: files [NOTFOUND=return] systemd\n";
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
      // The last line of a database is the one the C library takes.
      {"a second group line, another source",
       "passwd: files\ngroup: files\ngroup: db\n",
       passwd,
       group,
       1001,
       false,
       {}},
      {"a second group line, files",
       "passwd: files\ngroup: db\ngroup: files\n",
       passwd,
       group,
       1001,
       true,
       {"bbs", 1001, {1001, 20, 4}}},
      {"a second passwd line, another source",
       "passwd: files\npasswd: db\ngroup: files\n",
       passwd,
       group,
       1001,
       false,
       {}},
      {"initgroups from another source",
       "passwd: files\ngroup: files\ninitgroups: db\n",
       passwd,
       group,
       1001,
       false,
       {}},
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
    SystemCalls calls = RealSystemCalls();
    calls.openat = ServedOpenat;
    calls.getpwuid_r = NoEntry;
    std::optional<Account> found;
    int failure = 0;
    {
      const ScopedSystemCalls scoped(calls);
      found = AccountFromFiles(c.uid);
      try {
        LookUpAccount(c.uid, "board");
      } catch (const Failure& f) {
        failure = f.number();
      }
    }
    ASSERT_EQ(found.has_value(), c.answered) << c.name;
    // NSS is asked exactly when the files do not answer.
    EXPECT_EQ(g_nss_calls, c.answered ? 0 : 1) << c.name;
    EXPECT_EQ(failure, c.answered ? 0 : 5) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->name, c.account.name) << c.name;
    EXPECT_EQ(found->group, c.account.group) << c.name;
    EXPECT_EQ(found->groups, c.account.groups) << c.name;
  }
}

// NSS's answer for an account or a group whose entry needs a larger
// buffer than the first (a group of many members): the look-up grows its
// buffer on ERANGE and gets the name.
TEST(AccountLookup, NamesGrowTheirBufferUntilTheEntryFits) {
  testing::TempDir dir;
  testing::WriteAll(dir / "nsswitch.conf", "passwd: db\ngroup: db\n");
  g_files = {{"/etc/nsswitch.conf", dir / "nsswitch.conf"}};
  SystemCalls calls = RealSystemCalls();
  calls.openat = ServedOpenat;
  calls.getpwuid_r = [](uid_t, passwd* entry, char* buffer, size_t size, passwd** found) {
    *found = nullptr;
    if (size < 100000) return ERANGE;
    std::snprintf(buffer, size, "bbs");
    entry->pw_name = buffer;
    *found = entry;
    return 0;
  };
  calls.getgrgid_r = [](gid_t, group* entry, char* buffer, size_t size, group** found) {
    *found = nullptr;
    if (size < 100000) return ERANGE;
    std::snprintf(buffer, size, "boards");
    entry->gr_name = buffer;
    *found = entry;
    return 0;
  };
  const ScopedSystemCalls scoped(calls);
  EXPECT_EQ(AccountName(4242), "bbs");
  EXPECT_EQ(GroupName(4242), "boards");
}

// The groups, against the C library's own answer: in a private mount
// namespace, with the test's files bound over /etc/passwd, /etc/group
// and /etc/nsswitch.conf (the machine's own are never touched), the
// groups LookUpAccount gives must be those id -G lists, whether the
// files answered or NSS did; a line the files module would read otherwise
// than this reader makes NSS answer.
TEST(AccountLookup, GivesTheGroupsThatIdLists) {
  if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  if (::access("/usr/bin/id", X_OK) != 0) GTEST_SKIP() << "no id";
  const std::string passwd = "root:x:0:0:root:/root:/bin/sh\nbbs:x:5001:5001::/home/bbs:/bin/sh\n";
  const std::string group_head = "root:x:0:\nbbs:x:5001:\n";
  const std::string files = "passwd: files\ngroup: files\n";
  const struct {
    const char* name;
    std::string passwd;
    std::string groups;  // after bbs's own
    bool files_answer;
    std::string nsswitch = "passwd: files\ngroup: files\n";
  } kCases[] = {
      {"a member list", passwd, "dialout:x:20:alice,bbs\nvideo:x:44:alice\n", true},
      {"a member after a comma and a blank", passwd, "dialout:x:20:alice, bbs\n", true},
      {"a member after a tab", passwd, "dialout:x:20:alice,\tbbs\n", true},
      {"an indented group line", passwd, "  dialout:x:20:bbs\n\tvideo:x:44:bbs\n", true},
      {"an indented passwd line", "root:x:0:0::/:/bin/sh\n   bbs:x:5001:5001::/:/bin/sh\n",
       "dialout:x:20:bbs\n", true},
      {"a member with a blank after it", passwd, "dialout:x:20:bbs \n", true},
      {"empty members", passwd, "dialout:x:20:,,bbs,\n", true},
      {"a group line with a NUL", passwd, std::string("dialout:x:20:alice\0,bbs\n", 25), false},
      {"a passwd line with a NUL before the account's",
       std::string("x\0y:x:7:7::/:/bin/sh\n", 21) + passwd, "dialout:x:20:bbs\n", false},
      // nsswitch.conf as the C library reads it: the last line of a
      // database counts, and initgroups, where it has a line, gives the
      // groups (db: a source that is not there, so it answers nothing).
      {"a second group line", passwd, "dialout:x:20:bbs\n", false, files + "group: db\n"},
      {"a second group line of files", passwd, "dialout:x:20:bbs\n", true,
       "passwd: files\ngroup: db\ngroup: files\n"},
      {"an initgroups line", passwd, "dialout:x:20:bbs\n", false, files + "initgroups: db\n"},
      {"an initgroups line of files", passwd, "dialout:x:20:bbs\n", true,
       files + "initgroups: files\n"},
  };
  for (const auto& c : kCases) {
    testing::TempDir dir;
    testing::WriteAll(dir / "nsswitch.conf", c.nsswitch);
    testing::WriteAll(dir / "passwd", c.passwd);
    testing::WriteAll(dir / "group", group_head + c.groups);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      std::string report;
      const bool isolated =
          ::unshare(CLONE_NEWNS) == 0 &&
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
          ::mount((dir / "passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
          ::mount((dir / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0 &&
          ::mount((dir / "nsswitch.conf").c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND,
                  nullptr) == 0;
      if (!isolated) {
        report = "skip";
      } else {
        // What the C library lists, and what the lookup gives, sorted.
        std::vector<long> listed;
        if (FILE* id = ::popen("/usr/bin/id -G bbs", "r")) {
          for (long g; std::fscanf(id, "%ld", &g) == 1;) listed.push_back(g);
          ::pclose(id);
        }
        std::vector<long> given;
        for (const gid_t g : LookUpAccount(5001, "board").groups) given.push_back(g);
        std::sort(listed.begin(), listed.end());
        std::sort(given.begin(), given.end());
        report = AccountFromFiles(5001) ? "files" : "nss";
        for (const auto* list : {&listed, &given}) {
          report += "|";
          for (const long g : *list) report += std::to_string(g) + ",";
        }
      }
      (void)!::write(out[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    if (report == "skip") GTEST_SKIP() << "no private mount namespace here";
    std::istringstream parts(report);
    std::string source, listed, given;
    std::getline(parts, source, '|');
    std::getline(parts, listed, '|');
    std::getline(parts, given, '|');
    EXPECT_EQ(given, listed) << c.name << ": " << report;
    EXPECT_EQ(source, c.files_answer ? "files" : "nss") << c.name;
  }
}

}  // namespace
}  // namespace tvx
