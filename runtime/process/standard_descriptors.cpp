#include "runtime/process/standard_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/kernel/system_calls.h"

namespace tvx {

void OpenMissingStandardDescriptors() {
  // One poll asks after all three: a closed one answers POLLNVAL. Should
  // the poll fail, each is asked on its own.
  pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool polled = RetryInterrupted([&] { return ::poll(fds, 3, 0); }) >= 0;
  for (int fd = 0; fd <= 2; ++fd) {
    const bool closed =
        polled ? (fds[fd].revents & POLLNVAL) != 0 : ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    if (!closed) continue;
    // The lowest free descriptor is this one, as the lower ones are open.
    const int null = Sys().openat(AT_FDCWD, "/dev/null", O_RDWR, 0);
    if (null >= 0 && null != fd) Sys().close(null);
  }
}

}  // namespace tvx
