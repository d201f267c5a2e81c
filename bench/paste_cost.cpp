// paste_cost: the processor time tvxcfg spends on a 1 MiB paste at a
// prompt. Keys that wait are all handled before the screen is painted
// again, so a paste costs its decoding, not a repaint per character.
//
//   paste_cost TVXCFG [MIB]          TVXCFG as a full path
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/board.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: paste_cost TVXCFG [MIB]\n");
    return 2;
  }
  const int mib = argc > 2 ? std::atoi(argv[2]) : 1;
  using namespace tvx::testing;
  TempDir dir;
  WriteAll(dir / "TVX.CFG", ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609"));
  int status = 0;
  {
    PtyRun run(argv[1], dir.path(), "xterm-256color");
    run.ReadUntil("Quit");
    run.Send("\x1b[B\r");  // the prompt for the screen's name
    run.ReadUntil("Filename (CR=");
    const std::string chunk(4096, 'x');
    for (int i = 0; i < mib * 256; ++i) {
      run.Send(chunk);
      run.ReadQuiet(0);  // keep the terminal's output flowing
    }
    run.Send("\r");
    run.Send("\x1b[F\r");  // Quit, which saves the first 12 characters
    status = run.Wait();
  }
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  std::printf(
      "a %d MiB paste at a prompt: %.3f s of processor time (user %.3f, system %.3f), "
      "exit status %d, saved \"%s\"\n",
      mib, Seconds(usage.ru_utime) + Seconds(usage.ru_stime), Seconds(usage.ru_utime),
      Seconds(usage.ru_stime), status, ReadAll(dir / "TVX.CFG").substr(1, 12).c_str());
  return status;
}
