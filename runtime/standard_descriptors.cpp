#include "runtime/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/system_calls.h"

namespace tvx {

void OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as the lower ones are open.
    const int null = Sys().openat(AT_FDCWD, "/dev/null", O_RDWR, 0);
    if (null >= 0 && null != fd) Sys().close(null);
  }
}

}  // namespace tvx
