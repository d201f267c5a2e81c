#include "generator/open_input.h"

#include <cerrno>

#include "generator/host_paths.h"
#include "runtime/accounts/access_messages.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"

namespace tvx {

bool UnsearchableNotes(const std::string& path, const std::function<void(std::string)>& say) {
  struct stat folder {};
  const std::string shown = FirstUnsearchable(path, folder);
  if (shown.empty()) return false;
  say(shown + " may not be searched by " + AccountName(Sys().geteuid()) + " (mode " +
      ModeText(folder.st_mode) + ", " + AccountName(folder.st_uid) + "'s)");
  const std::string whole = CureForMixedBoard(Sys().geteuid());
  say(!whole.empty() ? whole : CureText<Cure::kRunAsSearcher>("tvx", AccountName(folder.st_uid)));
  return true;
}

File OpenInputOrStop(Console& console, InputFile& input) {
  File file;
  struct stat st {};
  const int err =
      input.walked ? File::TryOpenReadWrite(*input.walked, file, &st, input.access) : ENOENT;
  if (err != 0) {
    console.WriteLine(std::string(input.not_found));
    SayTried(input.walked ? std::optional<std::string>(input.walked->shown) : std::nullopt,
             input.directory, input.name, err);
    // A file that is there but may not be written: whose it is, why not,
    // and what to do; for one that is not there, what to do.
    if (err == EACCES && input.walked->exists) {
      Diagnose(WhyNotWritable(input.walked->st));
      Diagnose(CureForUnwritable(input.walked->st, input.walked->shown));
    } else if (err == EACCES && input.walked &&
               UnsearchableNotes(input.walked->shown,
                                 [](const std::string& line) { Diagnose(line); })) {
      // Said: a folder on the way that this account may not search.
    } else if (err == EROFS) {
      Diagnose(CureText<Cure::kRemountReadWrite>());
    } else if ((err == ENOENT || err == ENOTDIR) && input.cure_for_missing) {
      if (const std::string cure = input.cure_for_missing(); !cure.empty()) Diagnose(cure);
    }
    throw Stop(ExitStatus::kStopped);
  }
  if (input.steering != nullptr) input.steering->CheckSteeringFile(input.walked->shown, st);
  return file;
}

}  // namespace tvx
