/*
 * Decides from the file's and folder's stat results, which the caller supplies, and either returns
 * silently or raises a failure whose wording depends on who owns the file.
 */
#include "runtime/files/hard_link_rule.h"

#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {

void CheckHardLinks(const std::string& shown, const struct stat& st, const struct stat& folder,
                    CallSite where) {
  // A file with a single link passes here, whoever owns it or its folder.
  if (st.st_nlink <= 1) return;
  const uid_t self = Sys().geteuid();
  const bool own = st.st_uid == self;
  // The sticky bit does not help: a folder of mode 1777 still has write bits for others and is not
  // closed, while 0755 is.
  const bool closed =
      (folder.st_uid == self || folder.st_uid == 0) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  if (own && closed) return;
  const std::string links = std::to_string(st.st_nlink) + " hard links";
  Fail(ExitStatus::kAccessDenied, shown,
       own ? "has " + links + " and its folder may be written by other accounts, one of which " +
                 "may have linked it there: nothing written; remove the other links, or keep " +
                 "it in a folder only " + AccountName(self) + " may write"
           : "belongs to " + AccountName(st.st_uid) + " and has " + links + ": a file of " +
                 "another account's linked at this name is not written; remove the link, or " +
                 "run as " + AccountName(st.st_uid),
       where);
}

}  // namespace tvx
