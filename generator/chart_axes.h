#pragma once
// The axes of a chart of the history: round counts from 0 for the count
// axis, and round steps of time (hours, days, weeks, months, years) for
// the time axis, in the offset of the run's time; and dates as the charts
// write them.
#include <cstdint>
#include <string>
#include <vector>

namespace tvx {

// The count axis: from 0 to lines * step, with lines (4 to 6) grid lines
// at step, 2 step ... at a round number (1, 2 or 5 times a power of ten).
struct CountAxis {
  int64_t step = 1;
  int lines = 4;
  int64_t top() const { return step * lines; }
};
CountAxis ChooseCountAxis(int64_t tallest);

// The ticks of the time axis from first to last (seconds since the epoch),
// at the largest count of a round step that is at most about eight, each a
// round time in the offset (seconds east of UTC); and how each is written.
struct TimeTick {
  int64_t time;
  std::string label;
};
std::vector<TimeTick> ChooseTimeTicks(int64_t first, int64_t last, int offset);

// A time in the offset: "2026-12-26" or, with the hour, "2026-12-26 07:45".
std::string DateText(int64_t time, int offset, bool with_hour = false);

}  // namespace tvx
