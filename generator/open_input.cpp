#include "generator/open_input.h"

#include <cerrno>

#include "generator/host_paths.h"
#include "runtime/accounts/access_messages.h"
#include "runtime/failure/failure.h"
#include "runtime/output/diagnostics.h"

namespace tvx {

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
    } else if (err == EROFS) {
      Diagnose("to mend: its file system is mounted read-only: remount it read-write");
    } else if ((err == ENOENT || err == ENOTDIR) && input.cure_for_missing) {
      if (const std::string cure = input.cure_for_missing(); !cure.empty()) Diagnose(cure);
    }
    throw Stop(ExitStatus::kStopped);
  }
  if (input.steering != nullptr) input.steering->CheckSteeringFile(input.walked->shown, st);
  return file;
}

}  // namespace tvx
