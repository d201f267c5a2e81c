#pragma once
// TVX_CHART_SCREEN: the history as an 80 by 25 screen for the board's
// callers, in code page 437 and ANSI colours in the style of the sample
// template: a title, a bar for each point (up to 72, the latest at the
// right) whose height in half rows is its users against the tallest, the
// local ones at the bottom in the sample's local colour and the
// long-distance ones above them in its long-distance colour, a count axis
// with its top and middle labelled, the dates of the first and last
// points and two between, and a legend with this run's figures. Every
// part is placed by row and column, column 80 is never written, and it
// ends with ESC[0m and a Ctrl-Z.
#include <string>
#include <string_view>
#include <vector>

#include "generator/history_points.h"

namespace tvx {

// The chart's rows and columns (from 1): the bars stand on row kBarsBottom
// and reach row kBarsTop; the columns end at kBarsRight.
inline constexpr int kChartColumns = 72;
inline constexpr int kBarsTop = 3, kBarsBottom = 20, kBarsRight = 78;
inline constexpr int kAxisColumn = kBarsRight - kChartColumns;  // 6
inline constexpr int kHalfRows = (kBarsBottom - kBarsTop + 1) * 2;

// A bar's height in half rows, and how many of them are local, as drawn:
// the local part fills whole cells unless it is all the bar.
struct BarHeight {
  int half_rows = 0;
  int local = 0;
};
BarHeight BarOf(const HistoryPoint& point, int64_t tallest);

// points in time order; now is this run's point; offset the run's.
std::string ChartScreen(const std::vector<HistoryPoint>& points, const HistoryPoint& now,
                        int offset, std::string_view area_code);

}  // namespace tvx
