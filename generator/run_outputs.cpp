#include "generator/run_outputs.h"

#include <sys/stat.h>

#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"

namespace tvx {

void CheckNewNames(Console& console, const Walked& screen,
                   const std::vector<const Output*>& outputs) {
  struct Fresh {
    const char* role;
    const Walked* walked;
    File::Identity folder;
  };
  std::vector<Fresh> fresh;
  auto add = [&](const char* role, const Walked& walked) {
    struct stat st {};
    if (!walked.folder.valid() || RetryInterrupted([&] {
                                    return Sys().fstatat(walked.folder.get(), "", &st,
                                                         AT_EMPTY_PATH);
                                  }) != 0) {
      return;  // a missing folder: the file's own checks refuse it
    }
    const File::Identity folder{st.st_dev, st.st_ino};
    for (const Fresh& other : fresh) {
      if (other.folder == folder && other.walked->name == walked.name) {
        console.WriteLine(EscapeControls(walked.shown) + " is " + other.role +
                          " itself.  Nothing written.");
        throw Stop(ExitStatus::kStopped);
      }
    }
    fresh.push_back({role, &walked, folder});
  };
  if (!screen.exists) add("the screen", screen);
  for (const Output* output : outputs) {
    if (output->walked && !output->walked->exists) add(output->role, *output->walked);
  }
}

}  // namespace tvx
