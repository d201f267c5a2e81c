#pragma once
// Runs a program on a pseudo-terminal of a given size and TERM, in a given
// folder, and reads what it sends. Every wait is for a condition (a text
// on the screen, the end of output), with a generous limit only against a
// hang.
#include <sys/types.h>

#include <string>

namespace tvx::testing {

class PtyRun {
 public:
  PtyRun(const std::string& program, const std::string& dir, const char* term, int columns = 100,
         int rows = 30);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads until the output since the last call holds text; returns that
  // output, or all of it if the program ended or 30 s passed first.
  std::string ReadUntil(const std::string& text);
  // Reads until nothing has come for quiet_ms: for benchmarks, which need a
  // quiet terminal before they time an answer; tests wait for conditions.
  std::string ReadQuiet(int quiet_ms);
  void Send(const std::string& keys);
  // Reads to the end of output; the exit status, or -1 when killed.
  int Wait();

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string unread_;
};

}  // namespace tvx::testing
