// tvx's charts of the history, run as a sysop would: each chart is what
// the charts draw of the history the run leaves (its own line the last),
// a chart without the history is refused before anything is read, lines
// not the history's own are said, and a history of a million lines is
// charted within a fixed memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "generator/chart_screen.h"
#include "generator/chart_svg.h"
#include "generator/history_points.h"
#include "tests/support/board.h"
#include "tests/support/emulator.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace tvx::testing {
namespace {

const std::string kTvx = TVX_BINARY;

// The charts of the history file at path, its last line taken as the run's.
std::pair<std::string, std::string> ChartsOf(const std::string& path) {
  auto points = [&](size_t n, int64_t end) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ChartPoints read = ReadChartPoints(
        [&](char* buffer, size_t size) {
          const ssize_t got = ::read(fd, buffer, size);
          return got > 0 ? static_cast<size_t>(got) : size_t{0};
        },
        std::nullopt, n, end);
    ::close(fd);
    return read.points;
  };
  const HistoryPoint last = points(1, INT64_MAX).back();
  const std::vector<HistoryPoint> screen = points(kChartColumns, last.time);
  return {ChartSvg(points(400, last.time), last.time, last.offset, "609"),
          ChartScreen(screen, screen.back(), last.offset, "609")};
}

RunOptions ChartOptions(const Board& board) {
  RunOptions options = board.DefaultOptions();
  options.environment["TVX_HISTORY"] = "history.csv";
  options.environment["TVX_CHART"] = "chart.svg";
  options.environment["TVX_CHART_SCREEN"] = "screens/CHART.ANS";
  return options;
}

TEST(TvxChart, EachChartIsTheHistoryItLeavesAndSaysWhatItPassedOver) {
  Board board;
  board.SetUsers(std::vector<User>(12, User{"609-555", 1}));
  WriteAll(board.Path("history.csv"),
           "time,users,local,distant,local_percent,distant_percent\n"
           "2026-12-01T00:00:00+01:00,5,2,3,40,60\n"
           "2026-12-15T00:00:00+01:00,8,edited by hand\n"
           "2026-12-20T00:00:00+01:00,9,4,5,44,56\n");
  RunOptions options = ChartOptions(board);
  options.arguments = {"--check"};
  const RunResult check = board.Run(kTvx, options);
  EXPECT_EQ(check.status, 0) << check.errors;
  EXPECT_NE(check.output.find("Chart: chart.svg: not there: a new file"), std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("Chart screen: "), std::string::npos) << check.output;
  options.arguments = {};
  const RunResult run = board.Run(kTvx, options);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("history.csv: 1 line is not the history's own (edited by hand, or "
                            "cut) and passed over in the charts"),
            std::string::npos)
      << run.errors;
  const auto [svg, screen] = ChartsOf(board.Path("history.csv"));
  EXPECT_EQ(ReadAll(board.Path("chart.svg")), svg);
  EXPECT_EQ(ReadAll(board.Screen("CHART.ANS")), screen);
  EXPECT_NE(svg.find(": 11 users, 11 local (100%), 0 long distance (0%)</title>"),
            std::string::npos);
}

// A chart needs the history it is drawn from: without TVX_HISTORY, 64 and
// one line on standard error, before anything is read or written.
TEST(TvxChart, AChartWithoutTheHistoryWritesNothing) {
  for (const char* variable : {"TVX_CHART", "TVX_CHART_SCREEN"}) {
    for (const bool check : {false, true}) {
      Board board;
      RunOptions options = board.DefaultOptions();
      options.environment[variable] = "chart.out";
      if (check) options.arguments = {"--check"};
      const TreeSnapshot before = Snapshot(board.root());
      const RunResult run = board.Run(kTvx, options);
      EXPECT_EQ(run.status, 64) << variable;
      EXPECT_EQ(run.errors, "tvx: " + std::string(variable) +
                                " is set but TVX_HISTORY is not: the chart is drawn from the "
                                "history; set TVX_HISTORY to the history's file too\n")
          << variable;
      EXPECT_EQ(run.output, "") << variable;
      EXPECT_EQ(Differences(before, Snapshot(board.root())), "") << variable;
    }
  }
}

// A million lines (41 MB) charted with the program's data capped at
// 16 MiB: streamed, never held.
TEST(TvxChart, AHistoryOfAMillionLinesIsChartedInFixedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limit";
#endif
  if (ProgramCommand(kTvx).size() > 1) GTEST_SKIP() << "an emulator needs more memory";
  Board board;
  {
    std::FILE* out = std::fopen(board.Path("history.csv").c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("time,users,local,distant,local_percent,distant_percent\n", out);
    for (long i = 0; i < 1000000; ++i) {
      const long t = 1700000000 + i * 60;  // a minute apart, from 2023-11-14
      const long day = t / 86400, s = t % 86400;
      // The civil date of the day, as the history writes it (UTC).
      long z = day + 719468, era = z / 146097, doe = z - era * 146097;
      long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
      long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
      long y = yoe + era * 400 + (m <= 2);
      const long users = 100 + i % 50, local = 40 + i % 10;
      std::fprintf(out, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ld+00:00,%ld,%ld,%ld,%ld,%ld\n", y, m, d,
                   s / 3600, s / 60 % 60, s % 60, users, local, users - local, local * 100 / users,
                   100 - local * 100 / users);
    }
    std::fclose(out);
  }
  RunOptions options = ChartOptions(board);
  options.memory_limit = 16L << 20;
  const RunResult run = board.Run(kTvx, options);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors.find("warning"), std::string::npos) << run.errors;
  const auto [svg, screen] = ChartsOf(board.Path("history.csv"));
  EXPECT_EQ(ReadAll(board.Path("chart.svg")), svg);
  EXPECT_EQ(ReadAll(board.Screen("CHART.ANS")), screen);
}

}  // namespace
}  // namespace tvx::testing
