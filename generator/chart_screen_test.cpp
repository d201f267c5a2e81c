// The chart screen as a caller's PC shows it: its cells through the one
// model of the screen, against a table of points and the bars, colours
// and labels each must give.
#include "generator/chart_screen.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ansi/pc_screen.h"
#include "console/screen.h"

namespace tvx {
namespace {

constexpr uint8_t kGreen = 0x0A, kRed = 0x0C;  // bright, on black
constexpr char kFull = '\xDB', kLower = '\xDC';

HistoryPoint Point(int hour, int users, int local) {
  char line[96];
  std::snprintf(line, sizeof line, "2027-01-01T%02d:00:00+00:00,%d,%d,%d,%d,%d", hour, users, local,
                users - local, users == 0 ? 0 : local * 100 / users,
                users == 0 ? 0 : 100 - local * 100 / users);
  return *ParseHistoryLine(line);
}

uint8_t Char(const CellMemory& cells, int col, int row) {
  return cells[static_cast<size_t>(((row - 1) * kColumns + col - 1) * 2)];
}
uint8_t Attr(const CellMemory& cells, int col, int row) {
  return cells[static_cast<size_t>(((row - 1) * kColumns + col - 1) * 2 + 1)];
}

std::string RowText(const CellMemory& cells, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) text += static_cast<char>(Char(cells, col, row));
  return text;
}

// A column's cells from the bottom of the bars up: each as its glyph and
// colour, "G" a full green cell, "g" a lower green half, "R" and "r" red.
std::string Bar(const CellMemory& cells, int col) {
  std::string bar;
  for (int row = kBarsBottom; row >= kBarsTop; --row) {
    const uint8_t c = Char(cells, col, row), a = Attr(cells, col, row);
    if (c != static_cast<uint8_t>(kFull) && c != static_cast<uint8_t>(kLower)) break;
    char mark = a == kGreen ? 'G' : a == kRed ? 'R' : '?';
    if (c == static_cast<uint8_t>(kLower)) mark = static_cast<char>(mark + ('a' - 'A'));
    bar += mark;
  }
  return bar;
}

TEST(ChartScreen, EachBarIsItsUsersAgainstTheTallestLocalAtTheBottom) {
  struct Case {
    int users, local;
    std::string bar;  // from the bottom up
  };
  // The tallest has 10 users: 36 half rows.
  const Case cases[] = {
      {10, 10, std::string(18, 'G')},                     // all local, full height
      {5, 1, std::string(2, 'G') + std::string(7, 'R')},  // 18 halves; local 3.6, to 4
      {0, 0, ""},
      {10, 3, std::string(6, 'G') + std::string(12, 'R')},  // local 10.8 halves: 12
      {1, 0, "RR"},                                         // 3.6 halves: 4
      {7, 7, std::string(12, 'G') + "g"},                   // 25.2 halves: 25
  };
  std::vector<HistoryPoint> points;
  for (size_t i = 0; i < std::size(cases); ++i) {
    points.push_back(Point(static_cast<int>(i), cases[i].users, cases[i].local));
  }
  const std::string screen = ChartScreen(points, points.back(), 0, "609");
  PcScreen pc;
  pc.Feed(screen);
  const CellMemory& cells = pc.cells();
  // The latest at the right, in column 78.
  const int first = kBarsRight - static_cast<int>(std::size(cases)) + 1;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Bar(cells, first + static_cast<int>(i)), cases[i].bar) << i;
  }
  EXPECT_EQ(Bar(cells, first - 1), "");
  // The count axis: the tallest at the top, its half in the middle.
  EXPECT_EQ(RowText(cells, kBarsTop, 1, 6), "   10\xB4");
  EXPECT_EQ(RowText(cells, kBarsTop + 9, 1, 6), "    5\xB4");
  EXPECT_EQ(RowText(cells, kBarsTop + 1, 1, 6), "     \xB3");
  EXPECT_EQ(RowText(cells, kBarsBottom + 1, 6, 8), "\xC0\xC4\xC4");
  // The title, the dates (hours apart: with the hour) and the legend.
  EXPECT_NE(RowText(cells, 1, 1, 79).find("\xDC\xDF\xDC CALLERS OVER TIME \xDC\xDF\xDC"),
            std::string::npos);
  EXPECT_NE(RowText(cells, 2, 1, 79).find("local (area code 609) and long distance"),
            std::string::npos);
  const std::string dates = RowText(cells, kBarsBottom + 2, 1, 79);
  EXPECT_NE(dates.find("01-01 00:00"), std::string::npos) << dates;
  EXPECT_NE(dates.find("01-01 05:00"), std::string::npos) << dates;
  const std::string legend = RowText(cells, kBarsBottom + 4, 1, 79);
  EXPECT_NE(legend.find("\xDB local (609): 7 (100%)   \xDB long distance: 0 (0%)   7 users"),
            std::string::npos)
      << legend;
}

// Drawn for every reader alike: column 80 never written (no pending wrap),
// only sequences the screen's documentation lists, and the end of a
// screen drawn for boards.
TEST(ChartScreen, KeepsToWhatEveryReaderShowsAlike) {
  std::vector<HistoryPoint> points;
  for (int i = 0; i < 100; ++i) points.push_back(Point(i % 24, 100000 + i * 7, 40000 + i));
  const std::string screen = ChartScreen(points, points.back(), 3600, "215");
  EXPECT_TRUE(screen.ends_with("\x1b[0m\x1a"));
  EXPECT_EQ(screen.find('\x1a'), screen.size() - 1);
  const std::string without = std::regex_replace(screen, std::regex("\x1b\\[[0-9;]*[HJm]"), "");
  EXPECT_EQ(without.find('\x1b'), std::string::npos);
  PcScreen pc;
  pc.Feed(screen);
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(Char(pc.cells(), kColumns, row), ' ') << row;
    EXPECT_EQ(Attr(pc.cells(), kColumns, row), 0x07) << row;
  }
  // 72 bars of the last 72 points, the tallest labelled in five columns.
  EXPECT_NE(Bar(pc.cells(), kBarsRight - kChartColumns + 1), "");
  EXPECT_EQ(RowText(pc.cells(), kBarsTop, 1, 6), " 100k\xB4");
}

}  // namespace
}  // namespace tvx
