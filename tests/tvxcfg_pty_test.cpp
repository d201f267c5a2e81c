// Runs the real tvxcfg on a pseudo-terminal: what it sends, how fast a lone
// Esc answers, and how it ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/board.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxcfg = TVXCFG_BINARY;

class PtyRun {
 public:
  PtyRun(const std::string& dir, const char* term) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", term, 1);
      ::unsetenv("COLORTERM");
      ::execl(kTvxcfg.c_str(), kTvxcfg.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
  }

  // Everything the program sends until it has been quiet for quiet_ms.
  std::string Drain(int quiet_ms = 150) {
    std::string out;
    char buffer[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, quiet_ms) <= 0) break;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Send(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
  // Milliseconds from sending keys to the first byte of the answer.
  double AnswerTime(const std::string& keys) {
    const auto start = std::chrono::steady_clock::now();
    Send(keys);
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, 3000);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  }
  int Wait() {
    Drain();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

class Tvxcfg : public ::testing::Test {
 protected:
  void SetUp() override { WriteAll(dir_ / "TVX.CFG", ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609")); }
  TempDir dir_;
};

TEST_F(Tvxcfg, SendsLittleAndAnswersEscAtOnce) {
  PtyRun run(dir_.path(), "xterm-256color");
  const std::string first = run.Drain(300);
  run.Send("\x1b[B");
  const std::string move = run.Drain();
  // Esc with the bar on the second entry: the new pass shows it on the first.
  const double esc_ms = run.AnswerTime("\x1b");
  const std::string redraw_moved = run.Drain();
  run.Send("\x1b");  // a pass that draws the same screen again
  const std::string redraw = run.Drain();
  run.Send("\x1b[F\r");
  EXPECT_EQ(run.Wait(), 0);

  std::printf("bytes: first paint %zu, bar move %zu, redraw after Esc %zu (bar moved back %zu); "
              "Esc answered in %.1f ms\n",
              first.size(), move.size(), redraw.size(), redraw_moved.size(), esc_ms);
  EXPECT_NE(first.find("TVX Config"), std::string::npos);
  EXPECT_LE(first.size(), 4096u);
  EXPECT_LE(move.size(), 64u);
  EXPECT_LE(redraw.size(), 128u);
  EXPECT_LE(redraw_moved.size(), 128u);
  EXPECT_LT(esc_ms, 250.0);  // a lone Esc waits 25 ms, not a second
  EXPECT_EQ(first.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
}

TEST_F(Tvxcfg, CtrlCEndsWith255AndWritesNothing) {
  PtyRun run(dir_.path(), "linux");
  run.Drain(300);
  run.Send("\r");  // "Set back to default", then a break
  run.Drain();
  run.Send("\x03");
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_EQ(ReadAll(dir_ / "TVX.CFG"), ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609"));
}

}  // namespace
}  // namespace tvx::testing
