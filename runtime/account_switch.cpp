#include "runtime/account_switch.h"

#include <pwd.h>

#include <cerrno>
#include <vector>

#include "runtime/capabilities.h"
#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

struct Account {
  std::string name;
  gid_t group = 0;
  std::vector<gid_t> groups;  // supplementary
};

// The account entry of uid. No entry, or a look-up that fails, ends the
// run: a run with the folder's group, or with no supplementary groups,
// would be no account's run.
Account AccountOf(uid_t uid, const std::string& shown, CallSite where) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  int rc = 0;
  while ((rc = Sys().getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  const std::string subject = shown.empty() ? "." : shown;
  if (rc != 0) {
    Fail(ExitStatus::kAccessDenied, subject,
         "cannot look up uid " + std::to_string(uid) + ", who owns it: " + ErrorText(rc), where);
  }
  if (found == nullptr) {
    Fail(ExitStatus::kAccessDenied, subject,
         "belongs to uid " + std::to_string(uid) +
             ", which has no account entry: give it one, or run as that uid",
         where);
  }
  Account account{found->pw_name, found->pw_gid, {}};
  int count = 16;
  for (;;) {
    account.groups.resize(static_cast<size_t>(count));
    const int previous = count;
    if (Sys().getgrouplist(found->pw_name, found->pw_gid, account.groups.data(), &count) >= 0) {
      break;
    }
    if (count <= previous) count = previous * 2;  // some versions leave it as it was
    if (count > 65536) {
      Fail(ExitStatus::kAccessDenied, subject, "cannot list the groups of " + account.name, where);
    }
  }
  account.groups.resize(static_cast<size_t>(count));
  return account;
}

void StatFolder(const BoardFolder& board, struct stat& st, CallSite where) {
  // fstatat with an empty name: the folder may be the current one (AT_FDCWD).
  if (RetryInterrupted([&] { return Sys().fstatat(board.folder.get(), "", &st, AT_EMPTY_PATH); }) !=
      0) {
    FailErrno(errno, board.shown.empty() ? "." : board.shown.c_str(), where);
  }
}

BoardFolder Open(const std::string& path, Trust trust, CallSite where) {
  BoardFolder board;
  board.trust = trust;
  Walked walked = Walker(trust).WalkFolder(AT_FDCWD, "", path, where);
  if (walked.folder_missing == 0) {
    board.folder = std::move(walked.folder);
    // As found: a part in another letter case is named as it is on disk.
    board.shown = walked.shown;
    board.other_case = walked.other_case;
  } else {
    board.shown = path;
  }
  return board;
}

}  // namespace

BoardFolder OpenBoardFolder(const std::optional<std::string>& folder, CallSite where) {
  const bool root = Sys().geteuid() == 0;
  if (!folder) {
    BoardFolder none;
    none.trust = root ? Trust::kRootOnly : Trust::kOwnAndRoot;
    return none;
  }
  // As root, Trust::kOwnAndRoot follows root's links only.
  BoardFolder board = Open(*folder, Trust::kOwnAndRoot, where);
  if (!root) return board;
  if (!board.folder.valid()) {
    board.trust = Trust::kRootOnly;
    return board;
  }
  struct stat st {};
  StatFolder(board, st, where);
  if (st.st_uid == 0) {
    // Root's board: walked again, every part checked as it is opened.
    return Open(*folder, Trust::kRootOnly, where);
  }
  const Account account = AccountOf(st.st_uid, board.shown, where);
  const std::string subject = board.shown.empty() ? "." : board.shown;
  auto refuse = [&](const char* call) {
    const int err = errno;
    Fail(ExitStatus::kAccessDenied, subject,
         "cannot become " + account.name + ", who owns it (" + call + ": " + ErrorText(err) + ")",
         where);
  };
  // The kernel clears the capabilities at setuid unless securebits keep them.
  ClearKeepingSecurebits();
  if (RetryInterrupted(
          [&] { return Sys().setgroups(account.groups.size(), account.groups.data()); }) != 0) {
    refuse("setgroups");
  }
  if (RetryInterrupted([&] { return Sys().setgid(account.group); }) != 0) refuse("setgid");
  if (RetryInterrupted([&] { return Sys().setuid(st.st_uid); }) != 0) refuse("setuid");
  // The folder the run now works in is still that account's.
  struct stat after {};
  StatFolder(board, after, where);
  if (after.st_uid != st.st_uid || Sys().geteuid() != st.st_uid) {
    Fail(ExitStatus::kAccessDenied, subject, "changed owner while the run became " + account.name,
         where);
  }
  return board;
}

}  // namespace tvx
