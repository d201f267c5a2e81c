#include "runtime/process/account_switch.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/accounts/access_messages.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"
#include "runtime/process/capabilities.h"

namespace tvx {
namespace {

void StatFolder(const BoardFolder& board, struct stat& st, CallSite where) {
  // fstatat with an empty name: the folder may be the current one (AT_FDCWD).
  if (RetryInterrupted([&] { return Sys().fstatat(board.folder.get(), "", &st, AT_EMPTY_PATH); }) !=
      0) {
    FailErrno(errno, board.shown.empty() ? "." : board.shown.c_str(), where);
  }
}

// A board an account may not reach: the folder that refused, whose it is,
// and the account that may search it, which to run as.
[[noreturn]] void RefuseUnreachable(const std::string& path, const Failure& failure,
                                    CallSite where) {
  struct stat st {};
  const std::string folder = FirstUnsearchable(path, st);
  if (folder.empty()) throw failure;
  const std::string mode = ModeText(st.st_mode);
  const std::string owner = AccountName(st.st_uid);
  Fail(ExitStatus::kAccessDenied, folder,
       ErrorText(EACCES) + ": " + AccountName(Sys().geteuid()) + " may not search it (mode " +
           mode + ", " + owner + "'s), on the way to the board",
       {CureText<Cure::kRunAsSearcher>(ProgramName(), owner)}, where);
}

BoardFolder Open(const std::string& path, Trust trust, CallSite where) {
  BoardFolder board;
  board.trust = trust;
  Walked walked;
  try {
    walked = Walker(trust).WalkFolder(AT_FDCWD, "", path, where);
  } catch (const Failure& failure) {
    if (failure.number() != Code(ExitStatus::kAccessDenied) || Sys().geteuid() == 0) throw;
    RefuseUnreachable(path, failure, where);
  }
  board.asked = path;
  if (walked.folder_missing == 0) {
    board.folder = std::move(walked.folder);
    // As found: a part in another letter case is named as it is on disk.
    board.shown = walked.shown;
    board.other_case = walked.other_case;
    board.through_link = walked.through_link;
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
  NoteBoardFolder(*folder, false);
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
  const Account account = LookUpAccount(st.st_uid, board.shown.empty() ? "." : board.shown, where);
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
  NoteBoardFolder(*folder, true);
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
