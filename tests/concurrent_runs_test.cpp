// Runs that meet: a reader holding each lock the commit needs, and a
// second run on the board started while the first holds each of its
// steps, driven through the call table, not a clock.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/call_hooks.h"
#include "tests/support/output_board.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

using Way = OutputBoard::Way;

// The pauses of a bounded lock pass at once.
SystemCalls NoPauses() {
  SystemCalls calls = RealSystemCalls();
  calls.nanosleep = [](const timespec*, timespec*) { return 0; };
  return calls;
}

// A reader (a web server, the board's account) holding a shared lock on
// each file whose lock the commit needs, past the bound: the run ends with
// 5 before it writes anything, every file as it was and no temporary
// file; --check finds the same lock and ends alike.
TEST(ConcurrentRuns, AReaderHoldingAnyLockLeavesEveryFileAsItWas) {
  struct Case {
    const char* held;  // from the board's folder
    Way way;
  };
  const Case cases[] = {
      {"screens", Way::kRenamed},      {kOutputJson, Way::kInPlace},
      {kOutputPage, Way::kInPlace},    {kOutputPicture, Way::kInPlace},
      {kOutputHistory, Way::kRenamed}, {"screens/TVX.ANS", Way::kRenamed},
  };
  for (const Case& c : cases) {
    OutputBoard b(c.way);
    if (std::string(c.held) == kOutputPicture && !b.files[OutputId::kPicture]) continue;
    const bool screen_in_place = std::string(c.held) == "screens/TVX.ANS";
    for (const RunMode mode : {RunMode::kWrite, RunMode::kCheck}) {
      b.Reset();
      // The screen rewritten in place: a second name for it.
      const std::string link = b.board.Path("screens/TVX-LINK.ANS");
      ::unlink(link.c_str());
      if (screen_in_place) {
        ASSERT_EQ(::link(b.board.Path(kOutputScreen).c_str(), link.c_str()), 0);
      }
      const OutputBoard::Contents before = b.Read();
      const int fd = ::open(b.board.Path(c.held).c_str(), O_RDONLY);
      ASSERT_GE(fd, 0) << c.held;
      ASSERT_EQ(::flock(fd, LOCK_SH), 0);
      RunOutcome outcome;
      {
        const ScopedSystemCalls no_pauses(NoPauses());
        outcome = b.Run({}, {}, mode);
      }
      ::close(fd);
      const std::string what = std::string(c.held) + (mode == RunMode::kCheck ? " (--check)" : "");
      EXPECT_EQ(outcome.status, 5) << what;
      EXPECT_TRUE(b.Read() == before) << what;
      EXPECT_EQ(b.Temporaries(), std::vector<std::string>{}) << what;
    }
  }
}

// The figures of a history line: users and local, from
// "time,users,local,...".
std::pair<int, int> FiguresOf(const std::string& line) {
  int users = -1, local = -1;
  std::sscanf(line.substr(line.find(',') + 1).c_str(), "%d,%d", &users, &local);
  return {users, local};
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The screen, the JSON, the page, the picture and the history's last line
// are of one run: the same figures, and the views the screen's own.
void ExpectOneSet(const OutputBoard& b, const std::string& what) {
  const OutputBoard::Contents now = b.Read();
  const std::vector<std::string> lines = LinesOf(now.at(kOutputHistory).value_or(""));
  ASSERT_FALSE(lines.empty()) << what;
  const auto [users, local] = FiguresOf(lines.back());
  const std::string screen = now.at(kOutputScreen).value_or("");
  EXPECT_EQ(screen.substr(0, screen.find('%')),
            "\x1b[1;33m" + std::to_string(local) + "\x1b[0m of " + std::to_string(users) +
                " local, " + std::to_string(users == 0 ? 0 : (local * 100 + users / 2) / users))
      << what;
  const std::string json = now.at(kOutputJson).value_or("");
  EXPECT_NE(json.find("\"users\":" + std::to_string(users) + ",\"local\":" + std::to_string(local)),
            std::string::npos)
      << what << ": " << json;
  PcScreen cells;
  cells.Feed(screen);
  EXPECT_TRUE(now.at(kOutputPage) == HtmlPage(cells.cells(), "TVX.ANS")) << what;
  if (b.files[OutputId::kPicture]) {
    std::string why;
    EXPECT_TRUE(now.at(kOutputPicture) == PicturePng(cells.cells(), why)) << what;
  }
}

// The second run, in a child process started from within a call of the
// first: its pauses wait for the first run's end (a pipe's), having said
// once that they wait; or, with patient false, pass at once, and the first
// run goes on only when the second has ended, so that the second's whole
// bound passes while the first holds that call, however fast each runs.
int g_first_done = -1;  // read end: EOF when the first run is through
int g_waiting = -1;     // write end: a byte when the second waits; closed at its end
bool g_said = false;
bool g_patient = true;

int WaitForTheFirst(const timespec*, timespec*) {
  if (!g_said) {
    g_said = true;
    (void)!::write(g_waiting, "w", 1);
    if (g_patient) ::close(g_waiting);
  }
  if (g_patient) {
    char c;
    while (::read(g_first_done, &c, 1) > 0) {
    }
  }
  return 0;
}

// Every descriptor but the standard ones and keep closed: the first run's,
// whose locks the child would otherwise hold too.
void CloseAllBut(std::vector<int> keep) {
  std::vector<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  for (dirent* e; dir != nullptr && (e = ::readdir(dir)) != nullptr;) {
    if (e->d_name[0] != '.') open.push_back(std::atoi(e->d_name));
  }
  const int own = dir != nullptr ? ::dirfd(dir) : -1;
  for (const int fd : open) {
    if (fd > 2 && fd != own && std::find(keep.begin(), keep.end(), fd) == keep.end()) ::close(fd);
  }
  if (dir != nullptr) ::closedir(dir);
}

struct Second {
  pid_t pid = -1;
  int first_done = -1;  // the first run's end of the pipe, closed when it is through
};

Second StartSecond(OutputBoard& b) {
  int done[2], waiting[2];
  EXPECT_EQ(::pipe(done), 0);
  EXPECT_EQ(::pipe(waiting), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(done[1]);
    ::close(waiting[0]);
    g_first_done = done[0];
    g_waiting = waiting[1];
    g_said = false;
    CloseAllBut({done[0], waiting[1]});
    SystemCalls calls = RealSystemCalls();
    calls.nanosleep = WaitForTheFirst;
    const ScopedSystemCalls scoped(calls);
    const RunOutcome outcome = b.Run();
    ::_exit(outcome.status);
  }
  ::close(done[0]);
  ::close(waiting[1]);
  // Until the second run waits, or has ended; an impatient one, until it
  // has ended.
  char c;
  if (g_patient) {
    (void)!::read(waiting[0], &c, 1);
  } else {
    while (::read(waiting[0], &c, 1) > 0) {
    }
  }
  ::close(waiting[0]);
  return {pid, done[1]};
}

// A second run started while the first holds each of its steps (after the
// list of users has changed): it waits for the first and counts again, so
// the board ends with the second run's whole set, and the history with
// both runs' lines; impatient, it ends with 5 and writes nothing. Made by
// both runs, a new history gets one header and both lines.
void TwoRunsAtEachStep(Way way, bool new_history, bool patient) {
  OutputBoard b(way, new_history);
  const int steps = static_cast<int>(b.Run().trace.size());
  ASSERT_GT(steps, 0);
  const std::vector<User> before = {{"609", 1}, {"609-1", 1}, {"215", 1}, {"609", 0}, {"(609)", 3}};
  const std::vector<User> after = {{"609", 1}, {"609", 1}, {"215", 1}, {"609", 1}, {"(609)", 3}};
  g_patient = patient;
  int waited = 0;
  for (int step = 1; step <= steps; ++step) {
    b.Reset();
    b.board.SetUsers(before);
    const std::string old_history = b.Read().at(kOutputHistory).value_or("");
    Second second;
    RunOutcome first;
    {
      const CallHooks hooks([&](Op, int position) {
        if (position != step) return;
        b.board.SetUsers(after);
        second = StartSecond(b);
      });
      first = b.Run();
    }
    ::close(second.first_done);
    int status = 0;
    ASSERT_EQ(::waitpid(second.pid, &status, 0), second.pid);
    const std::string what = std::string(way == Way::kRenamed ? "renamed" : "in place") +
                             (patient ? "" : ", impatient") + ", second run at call " +
                             std::to_string(step);
    ASSERT_TRUE(WIFEXITED(status)) << what;
    const int second_status = WEXITSTATUS(status);
    EXPECT_EQ(first.status, 0) << what;
    EXPECT_EQ(b.Temporaries(), std::vector<std::string>{}) << what;
    const std::vector<std::string> lines = LinesOf(b.Read().at(kOutputHistory).value_or(""));
    const size_t had = new_history ? 1 : LinesOf(old_history).size();  // a new one: its header
    ExpectOneSet(b, what);
    if (second_status == 5) {
      EXPECT_FALSE(patient) << what;
      ++waited;
      EXPECT_EQ(lines.size(), had + 1) << what;  // the first run's only
      continue;
    }
    EXPECT_EQ(second_status, 0) << what;
    EXPECT_EQ(lines.size(), had + 2) << what;
    // Whoever ran last counted the list as it is now.
    EXPECT_EQ(FiguresOf(lines.back()), (std::pair{4, 2})) << what;
  }
  // Most steps hold the board's lock; before it, the second run goes first.
  if (!patient) {
    EXPECT_GT(waited, steps / 2);
  }
}

TEST(ConcurrentRuns, ASecondRunWaitsAndCountsAgain) {
  TwoRunsAtEachStep(Way::kRenamed, true, true);
}
TEST(ConcurrentRuns, ASecondRunWaitsAndCountsAgainInPlace) {
  TwoRunsAtEachStep(Way::kInPlace, false, true);
}
TEST(ConcurrentRuns, AnImpatientSecondRunWritesNothing) {
  TwoRunsAtEachStep(Way::kRenamed, true, false);
}

}  // namespace
}  // namespace tvx::testing
