// The least a durable replacement of a screen takes: the template read,
// a temporary file beside the screen written and synced, renamed over the
// screen, and the folder synced. Linked statically, so that its count of
// system calls is the floor tvx is measured against (bench/run_cost.sh).
//
//   durable_write TEMPLATE SCREEN
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char buffer[65536];
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  const ssize_t n = read(in, buffer, sizeof buffer);
  close(in);
  if (n < 0) return 1;
  char temporary[4096];
  std::snprintf(temporary, sizeof temporary, "%s.new", argv[2]);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || write(out, buffer, static_cast<size_t>(n)) != n || fsync(out) != 0) return 1;
  close(out);
  if (rename(temporary, argv[2]) != 0) return 1;
  char folder[4096];
  std::snprintf(folder, sizeof folder, "%s", argv[2]);
  char* slash = std::strrchr(folder, '/');
  if (slash != nullptr) *slash = '\0';
  const int dir = open(slash != nullptr ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  return 0;
}
