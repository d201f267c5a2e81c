#include "generator/open_input.h"

#include <cerrno>

#include "generator/host_paths.h"
#include "runtime/failure.h"

namespace tvx {

File OpenInputOrStop(Console& console, const InputFile& input) {
  File file;
  const int err = input.path ? File::TryOpenReadWrite(*input.path, file) : ENOENT;
  if (err != 0) {
    console.WriteLine(std::string(input.not_found));
    SayTried(input.path, input.directory, input.name, err);
    throw Stop(255);
  }
  return file;
}

}  // namespace tvx
