#include "generator/chart_screen.h"

#include <algorithm>

#include "generator/chart_axes.h"

namespace tvx {
namespace {

constexpr char kFull = '\xDB', kLower = '\xDC', kBar = '\xB3', kTee = '\xB4', kCorner = '\xC0',
               kLine = '\xC4', kTick = '\xC2';

std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Colours as the sample template gives them: always after a reset, for
// DOS consoles that keep a cell's old attribute after ESC[0m alone.
constexpr const char* kTitle = "\x1b[0;1;36m";
constexpr const char* kSubtitle = "\x1b[0;36m";
constexpr const char* kAxis = "\x1b[0;37m";
constexpr const char* kLocal = "\x1b[0;1;32m";
constexpr const char* kDistant = "\x1b[0;1;31m";
constexpr const char* kFigure = "\x1b[0;1;33m";

// A count in at most five columns.
std::string Label(int64_t count, bool half) {
  std::string text = std::to_string(count) + (half ? ".5" : "");
  if (text.size() > 5) text = std::to_string(count / 1000) + "k";
  if (text.size() > 5) text = std::to_string(count / 1000000) + "M";
  return std::string(5 - std::min<size_t>(text.size(), 5), ' ') + text;
}

std::string Centred(int row, const std::string& text, int width) {
  const int column = 1 + std::max(0, (79 - width) / 2);
  return At(row, column) + text;
}

}  // namespace

BarHeight BarOf(const HistoryPoint& point, int64_t tallest) {
  BarHeight bar;
  if (tallest <= 0) return bar;
  auto halves = [&](int64_t count) {
    return static_cast<int>((count * kHalfRows * 2 + tallest) / (tallest * 2));
  };
  bar.half_rows = halves(point.users);
  bar.local = std::min(halves(point.local), bar.half_rows);
  if (bar.local < bar.half_rows && bar.local % 2 != 0) {
    // The boundary on a cell's edge, so that no cell holds two colours.
    bar.local += bar.local + 1 < bar.half_rows || point.distant == 0 ? 1 : -1;
  }
  return bar;
}

namespace {

// The title and the line under it.
std::string Titles(const std::string& area) {
  const std::string title = "\xDC\xDF\xDC CALLERS OVER TIME \xDC\xDF\xDC";
  const std::string subtitle =
      "users counted at each run: local (area code " + area + ") and long distance";
  return kTitle + Centred(1, title, static_cast<int>(title.size())) + kSubtitle +
         Centred(2, subtitle, static_cast<int>(subtitle.size()));
}

// The count axis: the tallest at the top, half of it in the middle.
std::string Counts(int64_t tallest) {
  const int middle = kBarsTop + (kBarsBottom - kBarsTop + 1) / 2;
  std::string s = kAxis;
  for (int row = kBarsTop; row <= kBarsBottom; ++row) {
    std::string label = "     ";
    char mark = kBar;
    if (row == kBarsTop) {
      label = Label(tallest, false);
      mark = kTee;
    } else if (row == middle) {
      label = Label(tallest / 2, tallest % 2 != 0);
      mark = kTee;
    }
    s += At(row, 1) + label + mark;
  }
  return s;
}

// The bars, row by row, from first_column on; a colour is written only
// where it changes.
std::string Bars(const std::vector<BarHeight>& bars, int first_column) {
  if (bars.empty()) return "";
  std::string s;
  for (int row = kBarsTop; row <= kBarsBottom; ++row) {
    const int lower = (kBarsBottom - row) * 2 + 1;  // the cell's lower half row
    std::string line;
    const char* colour = nullptr;
    for (const BarHeight& bar : bars) {
      char glyph = ' ';
      const char* want = colour;
      if (bar.half_rows >= lower) {
        glyph = bar.half_rows > lower ? kFull : kLower;
        want = lower <= bar.local ? kLocal : kDistant;
      }
      if (want != colour) {
        line += want;
        colour = want;
      }
      line += glyph;
    }
    s += At(row, first_column) + line;
  }
  return s;
}

// The base line, and the dates below it: the last under its column at the
// right, then two between (each only under its own column) and the first,
// each whole and left of the one after it with a blank between; the first
// may stand left of its column, which its tick marks.
std::string Dates(const std::vector<HistoryPoint>& points, int offset, int first_column) {
  std::string s =
      kAxis + At(kBarsBottom + 1, kAxisColumn) + kCorner + std::string(kChartColumns, kLine);
  if (points.empty()) return s;
  const bool hours = points.back().time - points.front().time < 2 * 86400;
  auto date = [&](const HistoryPoint& p) {
    return hours ? DateText(p.time, offset, true).substr(5) : DateText(p.time, offset);
  };
  const int width = static_cast<int>(date(points.front()).size());
  const size_t last = points.size() - 1;
  std::vector<size_t> order = {last};
  for (const size_t i : {points.size() * 2 / 3, points.size() / 3, size_t{0}}) {
    if (i < order.back()) order.push_back(i);
  }
  int limit = kBarsRight + 2;
  for (const size_t i : order) {
    const int column = first_column + static_cast<int>(i);
    const int start = std::min(
        std::clamp(column - width / 2, kAxisColumn + 1, kBarsRight - width + 1), limit - width - 1);
    const bool under = start <= column && column < start + width;
    if (start < kAxisColumn + 1 || (!under && i != 0)) continue;
    s += At(kBarsBottom + 1, column) + kTick + At(kBarsBottom + 2, start) + date(points[i]);
    limit = start;
  }
  return s;
}

// The legend: this run's figures.
std::string Figures(const HistoryPoint& now, const std::string& area) {
  const std::string local = "local (" + area + "): ";
  const std::string distant = "long distance: ";
  const std::string users = std::to_string(now.users) + " users";
  const std::string local_figures =
      std::to_string(now.local) + " (" + std::to_string(now.local_percent) + "%)";
  const std::string distant_figures =
      std::to_string(now.distant) + " (" + std::to_string(now.distant_percent) + "%)";
  const int legend_width =
      static_cast<int>(2 + local.size() + local_figures.size() + 3 + 2 + distant.size() +
                       distant_figures.size() + 3 + users.size());
  return kLocal + Centred(kBarsBottom + 4, std::string(1, kFull) + " ", legend_width) + kAxis +
         local + kFigure + local_figures + kDistant + "   " + kFull + " " + kAxis + distant +
         kFigure + distant_figures + kTitle + "   " + users;
}

}  // namespace

std::string ChartScreen(const std::vector<HistoryPoint>& all, const HistoryPoint& now, int offset,
                        std::string_view area_code) {
  const size_t count = std::min<size_t>(all.size(), kChartColumns);
  const std::vector<HistoryPoint> points(all.end() - static_cast<long>(count), all.end());
  int64_t tallest = 0;
  for (const HistoryPoint& p : points) tallest = std::max<int64_t>(tallest, p.users);
  std::vector<BarHeight> bars;
  for (const HistoryPoint& p : points) bars.push_back(BarOf(p, tallest));
  // The latest point at the right.
  const int first_column = kBarsRight - static_cast<int>(points.size()) + 1;
  const std::string area(area_code);
  return "\x1b[0m\x1b[2J\x1b[H" + Titles(area) + Counts(tallest) + Bars(bars, first_column) +
         Dates(points, offset, first_column) + Figures(now, area) + "\x1b[0m\x1a";
}

}  // namespace tvx
