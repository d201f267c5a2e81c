#include "runtime/account_switch.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/path_guard.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

struct Account {
  std::string name;
  gid_t group = 0;
  std::vector<gid_t> groups;  // supplementary
};

// The account's entry; an id with none keeps the folder's group and gets
// no supplementary groups.
Account AccountOf(uid_t uid, gid_t folder_group) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {"uid " + std::to_string(uid), folder_group, {}};
  }
  Account account{found->pw_name, found->pw_gid, {}};
  int count = 16;
  for (;;) {
    account.groups.resize(static_cast<size_t>(count));
    const int previous = count;
    if (::getgrouplist(found->pw_name, found->pw_gid, account.groups.data(), &count) >= 0) break;
    if (count <= previous) count = previous * 2;  // some versions leave it as it was
  }
  account.groups.resize(static_cast<size_t>(count));
  return account;
}

}  // namespace

void BecomeOwnerOf(const std::optional<std::string>& folder, CallSite where) {
  if (::geteuid() != 0) return;
  const std::string path = !folder ? std::string() : folder->empty() ? "." : *folder;
  struct stat st {};
  if (path.empty() || RetryInterrupted([&] { return Sys().stat(path.c_str(), &st); }) != 0 ||
      st.st_uid == 0) {
    SetPathGuard(true);
    return;
  }
  const Account account = AccountOf(st.st_uid, st.st_gid);
  auto refuse = [&](const char* call) {
    const int err = errno;
    Fail(5, path,
         "cannot become " + account.name + ", who owns it (" + call + ": " + ErrorText(err) + ")",
         where);
  };
  if (RetryInterrupted(
          [&] { return Sys().setgroups(account.groups.size(), account.groups.data()); }) != 0) {
    refuse("setgroups");
  }
  if (RetryInterrupted([&] { return Sys().setgid(account.group); }) != 0) refuse("setgid");
  if (RetryInterrupted([&] { return Sys().setuid(st.st_uid); }) != 0) refuse("setuid");
}

}  // namespace tvx
