/*
 * Starts a program in a forked child prepared from RunOptions and collects its two outputs and how
 * it ended. The parent makes three pipes before the fork; the child puts them on its standard
 * descriptors, applies the options in a fixed order and executes the command. The parent closes
 * the child's ends, hands over the input, reads both outputs until they end and only then waits
 * for the child.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "tests/support/emulator.h"

namespace tvx::testing {
namespace {

// Another account may not reach the build tree (a clone in root's home,
// 0700): the program runs from a copy in a folder every account can enter,
// made once per program and removed when the tests end.
struct Copies {
  std::string folder;
  std::map<std::string, std::string> made;
  ~Copies() {
    // Files before the folder: rmdir removes only an empty one.
    for (const auto& [from, to] : made) ::unlink(to.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
  }
};

std::string ReachableCopy(const std::string& program) {
  static Copies copies;
  if (const auto it = copies.made.find(program); it != copies.made.end()) return it->second;
  if (copies.folder.empty()) {
    std::string pattern = "/tmp/tvx-programs-XXXXXX";
    // mkdtemp makes the folder 0700, which would shut other accounts out again.
    if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0755) != 0) {
      throw std::runtime_error("cannot make a folder for program copies");
    }
    copies.folder = pattern;
  }
  const std::string copy = copies.folder + "/" + program.substr(program.rfind('/') + 1);
  std::ifstream in(program, std::ios::binary);
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  // Closed before the check, so that a failed flush counts, and before the program runs, since
  // Linux refuses to execute a file still open for writing.
  out.close();
  if (!in || !out || ::chmod(copy.c_str(), 0755) != 0)
    throw std::runtime_error("cannot copy " + program);
  copies.made[program] = copy;
  return copy;
}

}  // namespace

RunResult RunProgram(const std::string& given, const RunOptions& options) {
  const std::string program =
      options.as_user >= 0 || !options.launcher.empty() ? ReachableCopy(given) : given;
  int out[2];
  int err[2];
  int in[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(in) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The child must never return into the test: a failed setup step exits with 126 and a failed
  // exec with 127, which the caller finds in status.
  if (pid == 0) {
    ::setsid();  // no controlling terminal: console lines go to standard output
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // An inherited copy of in[1] would keep the program from ever seeing the end of its input.
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // With no read end left, a write to standard output raises SIGPIPE, or fails with EPIPE if the
    // signal is ignored.
    if (options.broken_output) {
      int broken[2];
      if (::pipe(broken) != 0) ::_exit(126);
      ::dup2(broken[1], STDOUT_FILENO);
      ::close(broken[0]);
      ::close(broken[1]);
    }
    for (const int fd : options.closed) ::close(fd);
    ::umask(022);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : options.environment) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    for (const int sig : options.ignored) std::signal(sig, SIG_IGN);
    // Soft and hard limit are set alike, here and below, so an unprivileged program cannot raise
    // them again. 0 is a real limit; only a negative value means none.
    if (options.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.descriptor_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.descriptor_limit),
                         static_cast<rlim_t>(options.descriptor_limit)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    if (options.address_space_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                         static_cast<rlim_t>(options.address_space_limit)};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (options.memory_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.memory_limit),
                         static_cast<rlim_t>(options.memory_limit)};
      if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(126);
    }
    if (options.as_user >= 0) {
      const auto id = static_cast<uid_t>(options.as_user);
      // The user goes last: after setuid to an ordinary account the process may no longer change
      // its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(126);
    }
    const std::vector<std::string> command = ProgramCommand(program);
    std::vector<char*> argv;
    // The launcher comes first because it starts the rest. The pointers borrow from options and
    // command, which live until execv replaces the process.
    for (const std::string& w : options.launcher) argv.push_back(const_cast<char*>(w.c_str()));
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!options.input.empty()) {
    (void)!::write(in[1], options.input.data(), options.input.size());
  }
  ::close(in[1]);
  RunResult result;
  // Both outputs read as they come, so that neither pipe can fill and stall.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  int open_count = 2;
  // An output ends only when every holder of its write end is gone, including children the program
  // left running with it.
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (!(n < 0 && errno == EINTR)) {
        ::close(fds[i].fd);
        // poll passes over a negative descriptor, so the other output can go on alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

}  // namespace tvx::testing
