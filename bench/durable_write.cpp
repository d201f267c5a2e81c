// The least a durable replacement of a screen takes: the template read,
// a temporary file beside the screen written and synced, renamed over the
// screen, and the folder synced. Linked statically, so that its count of
// system calls is the floor tvx is measured against (bench/run_cost.sh).
//
//   durable_write TEMPLATE SCREEN
#include <fcntl.h>
#include <unistd.h>

#include "bench/durable_replace.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char buffer[65536];
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  const ssize_t n = read(in, buffer, sizeof buffer);
  close(in);
  if (n < 0) return 1;
  return DurableReplace(argv[2], buffer, static_cast<size_t>(n)) ? 0 : 1;
}
