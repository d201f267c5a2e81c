// The points of a chart: a table of histories and the points each gives.
#include "generator/history_points.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generator/chart_axes.h"

namespace tvx {
namespace {

constexpr int64_t kStart = 1798761600;  // 2027-01-01T00:00:00Z

// A history line at t seconds after kStart, in offset (seconds east).
std::string Line(int64_t t, int users, int offset = 0) {
  const int64_t local = kStart + t + offset;
  std::string date = DateText(local, 0, true);  // "2027-01-01 00:00"
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, ":%02d", static_cast<int>(((local % 60) + 60) % 60));
  char zone[16];
  const int a = offset < 0 ? -offset : offset;
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  date[10] = 'T';
  const int local_users = users / 3;
  return date + seconds + zone + "," + std::to_string(users) + "," + std::to_string(local_users) +
         "," + std::to_string(users - local_users) + ",33,67\n";
}

// The users of each point: the lines are told apart by them.
std::vector<int> Users(const ChartPoints& points) {
  std::vector<int> users;
  for (const HistoryPoint& p : points.points) users.push_back(p.users);
  return users;
}

ChartPoints PointsOf(const std::string& history, size_t n, int64_t end) {
  size_t at = 0;
  return ReadChartPoints(
      [&](char* buffer, size_t size) {
        // In pieces of 7 bytes, so that lines cross the reads.
        const size_t count = std::min({size, size_t{7}, history.size() - at});
        history.copy(buffer, count, at);
        at += count;
        return count;
      },
      std::nullopt, n, end);
}

std::vector<int> Range(int from, int to) {  // from..to, both in
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST(HistoryPoints, EachHistoryGivesItsPoints) {
  const std::string header = "time,users,local,distant,local_percent,distant_percent\n";
  struct Case {
    const char* name;
    std::string history;
    size_t n;
    int64_t end;  // after kStart
    std::vector<int> users;
    int bad = 0;
  };
  std::vector<Case> cases;
  cases.push_back({"one line", header + Line(0, 5), 400, 0, {5}});
  cases.push_back({"two lines a second apart", header + Line(0, 5) + Line(1, 6), 400, 1, {5, 6}});
  {
    // 400 lines an hour apart: one point a line.
    std::string h = header;
    for (int i = 0; i < 400; ++i) h += Line(i * 3600, i);
    cases.push_back({"400 lines", h, 400, 399 * 3600, Range(0, 399)});
    // 401 over 400 hours: parts an hour long, the last holding the last two.
    h += Line(400 * 3600, 400);
    std::vector<int> points = Range(0, 398);
    points.push_back(400);
    cases.push_back({"401 lines", h, 400, 400 * 3600, points});
  }
  {
    // A year of hourly lines in 400 parts of 21.9 hours: the last line of
    // each, the first part's being the 22nd line (hours 0 to 21).
    std::string h = header;
    const int hours = 365 * 24;
    for (int i = 0; i < hours; ++i) h += Line(int64_t{i} * 3600, i);
    const int64_t end = int64_t{hours - 1} * 3600;
    std::vector<int> points;
    for (int part = 0; part < 400; ++part) {
      int last = -1;
      for (int i = 0; i < hours; ++i) {
        if (int64_t{i} * 3600 * 400 / end == part || (part == 399 && i == hours - 1)) last = i;
      }
      if (last >= 0) points.push_back(last);
    }
    ASSERT_EQ(points.size(), 400u);
    ASSERT_EQ(points.front(), 21);
    cases.push_back({"a year of hourly lines", h, 400, end, points});
  }
  {
    // A day hourly, a month with nothing, a day hourly (48 lines), in 40
    // parts of 19.2 hours: the parts of the gap give no point.
    std::string h = header;
    for (int i = 0; i < 24; ++i) h += Line(i * 3600, i);
    for (int i = 0; i < 24; ++i) h += Line((31 * 24 + i) * 3600, 100 + i);
    const int64_t end = (31 * 24 + 23) * 3600;
    cases.push_back({"a gap of a month", h, 40, end, {19, 23, 103, 123}});
  }
  {
    // The same instants in other offsets: the parts go by the instant.
    std::string h = header + Line(0, 1, 3600) + Line(3600, 2, -5 * 3600) + Line(7200, 3, 19800);
    cases.push_back({"lines with other offsets", h, 400, 7200, {1, 2, 3}});
  }
  cases.push_back({"a hand-edited line",
                   header + Line(0, 1) + "2027-01-01,  7 users\n" + Line(60, 2),
                   400,
                   60,
                   {1, 2},
                   1});
  {
    std::string h = header + Line(0, 1) + Line(60, 2);
    h += Line(120, 3).substr(0, 20);  // cut by a power loss
    cases.push_back({"a history whose last line is cut", h, 400, 120, {1, 2}, 1});
  }
  for (const Case& c : cases) {
    const ChartPoints points = PointsOf(c.history, c.n, kStart + c.end);
    EXPECT_EQ(Users(points), c.users) << c.name;
    EXPECT_EQ(points.bad, c.bad) << c.name;
  }
}

// A line is the history's own only as the run writes it.
TEST(HistoryPoints, OnlyTheHistorysOwnLinesAreRead) {
  const auto point = ParseHistoryLine("2026-12-26T07:45:00+01:00,50,30,20,60,40");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->time, 1798267500);  // 06:45 UTC
  EXPECT_EQ(point->offset, 3600);
  EXPECT_EQ(point->Stamp(), "2026-12-26T07:45:00+01:00");
  for (const char* bad : {"time,users,local,distant,local_percent,distant_percent",
                          "2026-12-26T07:45:00+01:00,50,30,21,60,40",    // 30 + 21 is not 50
                          "2026-12-26T07:45:00+01:00,50,30,20,60",       // a figure short
                          "2026-12-26T07:45:00+01:00,50,30,20,60,40,1",  // one too many
                          "2026-12-26 07:45:00+01:00,50,30,20,60,40",    // no T
                          "2026-13-26T07:45:00+01:00,50,30,20,60,40",    // month 13
                          "2026-12-26T07:45:00+01:00,-5,0,-5,0,100",     // negative
                          "2026-12-26T07:45:00+01:00,5 ,3,2,60,40", ""}) {
    EXPECT_FALSE(ParseHistoryLine(bad)) << bad;
  }
}

}  // namespace
}  // namespace tvx
