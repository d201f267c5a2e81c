// Every file operation of tvx and of the editor's save, made to fail at
// each call a run reaches: the run ends as documented and nothing is lost.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "console/line_terminal.h"
#include "editor/configurator.h"
#include "generator/statistics_run.h"
#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/signals.h"
#include "tests/support/board.h"
#include "tests/support/fault_injector.h"

namespace tvx::testing {
namespace {

constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EROFS, ENOENT, EINTR, 0 /* short transfer */};

std::string ErrName(int err) { return err == 0 ? "short" : std::to_string(err); }

// Runs body in dir as a program would; returns its exit status.
int RunIn(const std::string& dir, const std::function<void()>& body) {
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(::chdir(dir.c_str()), 0);
  int status = 0;
  try {
    body();
  } catch (const Stop& stop) {
    status = stop.status();
  } catch (const Failure& failure) {
    status = failure.number();
  }
  ClearBreak();
  EXPECT_EQ(::fchdir(back), 0);
  ::close(back);
  return status;
}

struct Snapshot {
  std::string config, host, users, templ, screen;
  bool operator==(const Snapshot&) const = default;
};

class TvxUnderFaults {
 public:
  TvxUnderFaults() {
    board_.SetUsers({{"609", 1}, {"609-1", 1}, {"215", 1}, {"609", 0}, {"(609)", 3}});
    board_.SetTemplate("|LC of |TU local, |LP%\r\n\x1aSAUCE");
    WriteAll(board_.Screen("TVX.ANS"), "previous screen");
    before_ = Take();
  }
  Snapshot Take() const {
    return {ReadAll(board_.Path("TVX.CFG")), ReadAll(board_.Path("bbs/CONFIG.BBS")),
            ReadAll(board_.Path("data/USER.LST")), ReadAll(board_.Screen("TVXFRAME.ANS")),
            ReadAll(board_.Screen("TVX.ANS"))};
  }
  void Reset() const { WriteAll(board_.Screen("TVX.ANS"), before_.screen); }

  int Run(FaultInjector*& injector, Fault fault) const {
    const int null = ::open("/dev/null", O_WRONLY);
    LineTerminal terminal(null, false, false);
    Console console(terminal);
    console.Open();
    const std::string bbs = board_.Path("bbs/");
    FaultInjector active(fault);
    injector = &active;
    const int status = RunIn(board_.root(), [&] { StatisticsRun(console, bbs); });
    counts_ = {};
    for (int op = 0; op < kOpCount; ++op) counts_[op] = active.calls(static_cast<Op>(op));
    fired_ = active.fired();
    injector = nullptr;
    ::close(null);
    return status;
  }

  const Board& board() const { return board_; }
  const Snapshot& before() const { return before_; }
  mutable std::array<int, kOpCount> counts_{};
  mutable bool fired_ = false;

 private:
  Board board_;
  Snapshot before_;
};

TEST(FaultInjection, TvxEndsAsDocumentedAndLosesNothing) {
  TvxUnderFaults setup;
  FaultInjector* injector = nullptr;
  ASSERT_EQ(setup.Run(injector, {}), 0);
  const std::string good_screen = ReadAll(setup.board().Screen("TVX.ANS"));
  ASSERT_EQ(good_screen, "1 of 3 local, 33%\r\n");
  const auto counts = setup.counts_;

  int points = 0;
  int cases = 0;
  for (int op = 0; op < kOpCount; ++op) {
    points += counts[op];
    for (int nth = 1; nth <= counts[op]; ++nth) {
      for (const int err : kErrors) {
        const bool transfer = op == static_cast<int>(Op::kRead) || op == static_cast<int>(Op::kWrite);
        if (err == 0 && !transfer) continue;
        setup.Reset();
        const Fault fault{static_cast<Op>(op), nth, err};
        const int status = setup.Run(injector, fault);
        ++cases;
        const std::string what = std::string(OpName(fault.op)) + " #" + std::to_string(nth) +
                                 " " + ErrName(err) + " -> " + std::to_string(status);
        ASSERT_TRUE(setup.fired_) << what;
        const Snapshot after = setup.Take();
        // The inputs are never written.
        EXPECT_EQ(after.config, setup.before().config) << what;
        EXPECT_EQ(after.host, setup.before().host) << what;
        EXPECT_EQ(after.users, setup.before().users) << what;
        EXPECT_EQ(after.templ, setup.before().templ) << what;
        EXPECT_EQ(setup.board().ScreenFiles(),
                  (std::vector<std::string>{"TVX.ANS", "TVXFRAME.ANS"}))
            << what;
        if (err == EINTR || err == 0) {
          EXPECT_EQ(status, 0) << what;  // continued, never reported
          EXPECT_EQ(after.screen, good_screen) << what;
          continue;
        }
        if (status == 0) {
          EXPECT_EQ(after.screen, good_screen) << what;
          continue;
        }
        // A failure leaves the previous screen, or the new one complete when
        // only the syncing or closing after the rename failed.
        EXPECT_TRUE(after.screen == setup.before().screen || after.screen == good_screen) << what;
        std::set<int> allowed = {255, ErrorNumber(err)};
        if (err == ENOENT) allowed.insert(3);
        EXPECT_TRUE(allowed.count(status)) << what;
      }
    }
  }
  std::printf("tvx: %d injection points, %d cases\n", points, cases);
}

TEST(FaultInjection, TheEditorsSaveLosesNothing) {
  const std::string before = ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609") + "after";
  std::string after_good = before;
  after_good[27] = '2';
  after_good[28] = '1';
  after_good[29] = '5';
  TempDir dir;

  auto run = [&](Fault fault, std::array<int, kOpCount>* counts, bool* fired) {
    WriteAll(dir / "TVX.CFG", before);
    HeadlessTerminal terminal;
    Console console(terminal);
    console.Open();
    terminal.Key(0, 79);  // End, Up, Enter: the AreaCode prompt
    terminal.Key(0, 72);
    terminal.Key(13);
    terminal.Type("215\r");
    terminal.Key(0, 79);  // then Quit
    terminal.Key(13);
    FaultInjector injector(fault);
    const int status = RunIn(dir.path(), [&] { ConfiguratorRun(console); });
    if (counts != nullptr) {
      for (int op = 0; op < kOpCount; ++op) (*counts)[op] = injector.calls(static_cast<Op>(op));
    }
    if (fired != nullptr) *fired = injector.fired();
    return status;
  };

  std::array<int, kOpCount> counts{};
  ASSERT_EQ(run({}, &counts, nullptr), 0);
  ASSERT_EQ(ReadAll(dir / "TVX.CFG"), after_good);

  int points = 0;
  int cases = 0;
  for (int op = 0; op < kOpCount; ++op) {
    points += counts[op];
    for (int nth = 1; nth <= counts[op]; ++nth) {
      for (const int err : kErrors) {
        const bool transfer = op == static_cast<int>(Op::kRead) || op == static_cast<int>(Op::kWrite);
        if (err == 0 && !transfer) continue;
        const Fault fault{static_cast<Op>(op), nth, err};
        bool fired = false;
        const int status = run(fault, nullptr, &fired);
        ++cases;
        const std::string what = std::string(OpName(fault.op)) + " #" + std::to_string(nth) +
                                 " " + ErrName(err) + " -> " + std::to_string(status);
        ASSERT_TRUE(fired) << what;
        const std::string file = ReadAll(dir / "TVX.CFG");
        if (err == EINTR || err == 0) {
          EXPECT_EQ(status, 0) << what;
          EXPECT_EQ(file, after_good) << what;
        } else if (status == 0) {
          EXPECT_EQ(file, after_good) << what;
        } else {
          std::set<int> allowed = {ErrorNumber(err)};
          if (err == ENOENT) allowed.insert(3);
          EXPECT_TRUE(allowed.count(status)) << what;
          // Failing while loading or saving leaves the file as it was; only a
          // close after a complete save may fail with the new bytes in place.
          EXPECT_TRUE(file == before || (fault.op == Op::kClose && file == after_good)) << what;
        }
      }
    }
  }
  std::printf("tvxcfg save: %d injection points, %d cases\n", points, cases);
}

}  // namespace
}  // namespace tvx::testing
