// Runs a command (its output to /dev/null) and reports its own memory as
// the kernel counts it, read from /proc while the process is stopped at its
// exit (ptrace), before its memory is released: peak resident size (VmHWM),
// and the resident anonymous and file pages apart (RssAnon, RssFile).
//
//   peak_memory COMMAND...
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: peak_memory COMMAND...\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The command's own output is not the report.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // the stop before exec
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  std::string report;
  for (;;) {
    if (waitpid(pid, &status, 0) < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(in, line);) {
        for (const char* key : {"VmHWM:", "RssAnon:", "RssFile:"}) {
          if (line.rfind(key, 0) == 0) report += line + "\n";
        }
      }
    } else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP) {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  std::fputs(report.c_str(), stdout);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
