/*
 * Starts a program on a new pseudo-terminal and gathers its output in unread_, which both readers
 * share: what ReadUntil leaves behind its match is there for the next call of either. Wait drains
 * the output and then reaps the child, after which the destructor has only the terminal to close.
 */
#include "tests/support/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "tests/support/emulator.h"

namespace tvx::testing {

PtyRun::PtyRun(const std::string& program, const std::string& dir, const char* term, int columns,
               int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", term, 1);
    ::unsetenv("COLORTERM");
    const std::vector<std::string> command = ProgramCommand(program);
    std::vector<char*> argv;
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

PtyRun::~PtyRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(master_);
}

std::string PtyRun::ReadUntil(const std::string& text) {
  constexpr int kHangLimitMs = 30000;
  char buffer[4096];
  // An empty text never counts as found, so the loop runs on to the end of output; Wait relies on
  // this.
  while (text.empty() || unread_.find(text) == std::string::npos) {
    pollfd p{master_, POLLIN, 0};
    // The limit starts anew with each poll, so it bounds a silence, not the whole wait.
    if (::poll(&p, 1, kHangLimitMs) <= 0) break;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program has closed the terminal
    unread_.append(buffer, static_cast<size_t>(n));
  }
  std::string out;
  const auto at = text.empty() ? std::string::npos : unread_.find(text);
  if (at == std::string::npos) {
    out.swap(unread_);
  } else {
    // With "ab>cd" unread and ">" sought, this returns "ab>" and keeps "cd".
    out = unread_.substr(0, at + text.size());
    unread_.erase(0, at + text.size());
  }
  return out;
}

std::string PtyRun::ReadQuiet(int quiet_ms) {
  char buffer[4096];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) break;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    unread_.append(buffer, static_cast<size_t>(n));
  }
  std::string out;
  out.swap(unread_);
  return out;
}

void PtyRun::Send(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

int PtyRun::Wait() {
  ReadUntil("");
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // The pid is reaped and may be reused; -1 keeps the destructor from killing a stranger.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tvx::testing
