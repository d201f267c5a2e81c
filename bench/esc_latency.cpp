// esc_latency: how long tvxcfg takes to answer a lone Esc on a terminal.
// A lone Esc is known only when no byte follows it within the escape time;
// this reports the time from sending it to the first byte of the answer.
//
//   esc_latency TVXCFG [RUNS]          TVXCFG as a full path
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/board.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: esc_latency TVXCFG [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
  using namespace tvx::testing;
  TempDir dir;
  WriteAll(dir / "TVX.CFG", ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609"));
  PtyRun run(argv[1], dir.path(), "xterm-256color");
  run.ReadUntil("Quit");
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    run.Send("\x1b[B");  // the bar to the second entry
    run.ReadQuiet(100);
    const auto start = std::chrono::steady_clock::now();
    run.Send("\x1b");  // a new pass puts it back on the first
    run.ReadUntil("Set back to default");
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  run.Send("\x1b[F\r");
  run.Wait();
  std::sort(times.begin(), times.end());
  std::printf("Esc answered in %.1f ms (median of %d; fastest %.1f, slowest %.1f)\n",
              times[times.size() / 2], runs, times.front(), times.back());
  return 0;
}
