#pragma once
// TVX_CHART: the history as a standalone SVG for the board's web page,
// three lines over time (users, local and long distance, in the sample
// screen's colours), a time axis linear in time with dates at round steps,
// a count axis from 0 with 4 to 6 round grid lines, a legend that names
// the area code, and each point's figures in a <title> (its tooltip). No
// script, no outside reference.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generator/history_points.h"

namespace tvx {

// The chart's drawing area, in the viewBox's units.
inline constexpr int kChartWidth = 800, kChartHeight = 400;
inline constexpr int kPlotLeft = 70, kPlotRight = 770, kPlotTop = 50, kPlotBottom = 340;
// The parts of the history's span it takes a point from: a few pixels apart.
inline constexpr size_t kChartParts = 400;

// points in time order; end is this run's time, offset its offset from UTC;
// area_code as TVX.CFG holds it (code page 437).
std::string ChartSvg(const std::vector<HistoryPoint>& points, int64_t end, int offset,
                     std::string_view area_code);

}  // namespace tvx
