// Times two commands in interleaved pairs, so that drift of the machine
// hits both alike: A, B, A, B, ... Each run's standard output and error go
// to /dev/null. Prints the median time of each and the median of the
// pairs' ratios A/B.
//
//   interleave RUNS COMMAND_A... -- COMMAND_B...
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double RunSeconds(std::vector<char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0], WEXITSTATUS(status));
    std::exit(1);
  }
  return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: interleave RUNS COMMAND_A... -- COMMAND_B...\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<char*> a;
  std::vector<char*> b;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
  for (++i; i < argc; ++i) b.push_back(argv[i]);
  if (runs < 1 || a.empty() || b.empty()) return 2;
  a.push_back(nullptr);
  b.push_back(nullptr);
  std::vector<double> ta, tb, ratios;
  for (int r = 0; r < runs; ++r) {
    ta.push_back(RunSeconds(a));
    tb.push_back(RunSeconds(b));
    ratios.push_back(ta.back() / tb.back());
  }
  std::printf("median of %d interleaved pairs: %.2f ms / %.2f ms, ratio %.3f\n", runs,
              Median(ta) * 1000, Median(tb) * 1000, Median(ratios));
  return 0;
}
