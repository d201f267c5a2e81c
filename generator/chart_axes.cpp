/*
 * Works out round grid steps for a chart's count and time axes, and writes dates. Times are
 * shifted by one fixed offset to read calendar fields and shifted back to give a tick.
 * ChooseTimeTicks picks a step, then FirstTick and NextTick walk it across the span.
 */
#include "generator/chart_axes.h"

#include <cstdio>

#include "generator/civil_date.h"

namespace tvx {
namespace {

struct Civil {
  int64_t year;
  int month, day, hour, minute;
  int weekday;  // 0 Monday
};

// Rounds down where C++ division rounds towards zero, so times before 1970 land on the right day:
// -1 second is day -1 at 23:59.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

Civil CivilOf(int64_t time, int offset) {
  const int64_t local = time + offset;
  const int64_t days = FloorDiv(local, 86400);
  const int64_t seconds = local - days * 86400;
  Civil c{};
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(seconds / 3600);
  c.minute = static_cast<int>(seconds / 60 % 60);
  c.weekday = static_cast<int>(((days % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
  return c;
}

// The time of a civil date and hour in the offset.
int64_t TimeOf(int64_t year, int month, int day, int hour, int offset) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 - offset;
}

// The round steps, in order: in seconds, or in months.
struct Step {
  int64_t seconds;  // 0 for a step in months
  int months;
};
// Must run from fine to coarse: the first step that fits is taken, and the last is the fallback.
// The hour steps divide 24, so ticks keep to the same hours each day.
constexpr Step kSteps[] = {
    {3600, 0},      {2 * 3600, 0},  {3 * 3600, 0},   {6 * 3600, 0}, {12 * 3600, 0}, {86400, 0},
    {2 * 86400, 0}, {7 * 86400, 0}, {14 * 86400, 0}, {0, 1},        {0, 2},         {0, 3},
    {0, 6},         {0, 12},        {0, 24},         {0, 60},       {0, 120},
};

// The first round time of step at or after time.
int64_t FirstTick(const Step& step, int64_t time, int offset) {
  const Civil c = CivilOf(time, offset);
  int64_t tick = 0;
  if (step.months != 0) {
    int64_t months = c.year * 12 + (c.month - 1);
    // Rounds down to a multiple of the step, counted from year 0: November 2026 is 24322, which
    // for 3 months becomes 24321, October. The loop moves on to January if that is before time.
    months -= ((months % step.months) + step.months) % step.months;
    tick = TimeOf(months / 12, static_cast<int>(months % 12) + 1, 1, 0, offset);
    while (tick < time) {
      months += step.months;
      tick = TimeOf(months / 12, static_cast<int>(months % 12) + 1, 1, 0, offset);
    }
    return tick;
  }
  if (step.seconds == 7 * 86400 || step.seconds == 14 * 86400) {
    // Mondays, at midnight.
    tick = TimeOf(c.year, c.month, c.day, 0, offset) - c.weekday * 86400;
  } else if (step.seconds >= 86400) {
    tick = TimeOf(c.year, c.month, c.day, 0, offset);
  } else {
    const int hours = static_cast<int>(step.seconds / 3600);
    tick = TimeOf(c.year, c.month, c.day, c.hour - c.hour % hours, offset);
  }
  while (tick < time) tick += step.seconds;
  return tick;
}

int64_t NextTick(const Step& step, int64_t tick, int offset) {
  // With a fixed offset a day is always 86400 seconds, so midnights stay midnights; months vary
  // and need the calendar.
  if (step.months == 0) return tick + step.seconds;
  const Civil c = CivilOf(tick, offset);
  const int64_t months = c.year * 12 + (c.month - 1) + step.months;
  return TimeOf(months / 12, static_cast<int>(months % 12) + 1, 1, 0, offset);
}

}  // namespace

CountAxis ChooseCountAxis(int64_t tallest) {
  CountAxis axis;
  for (int64_t power = 1;; power *= 10) {
    for (const int64_t m : {1, 2, 5}) {
      const int64_t step = m * power;
      // Rounds up so that the top line is never below tallest: 37 needs 19 lines at 2, 8 at 5 and
      // 4 at 10, for a top of 40.
      const int64_t lines = (tallest + step - 1) / step;
      if (lines <= 6) {
        axis.step = step;
        axis.lines = static_cast<int>(lines < 4 ? 4 : lines);
        return axis;
      }
    }
  }
}

std::string DateText(int64_t time, int offset, bool with_hour) {
  const Civil c = CivilOf(time, offset);
  char text[40];
  if (with_hour) {
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute);
  } else {
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(c.year), c.month,
                  c.day);
  }
  return text;
}

std::vector<TimeTick> ChooseTimeTicks(int64_t first, int64_t last, int offset) {
  const Step* chosen = &kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
  for (const Step& step : kSteps) {
    // An average month will do, as it only selects the step. Three days hold 12 steps of 6 hours
    // but 6 of 12, so 12 hours is chosen.
    const int64_t length = step.seconds != 0 ? step.seconds : step.months * int64_t{2629746};
    if ((last - first) / length <= 8) {
      chosen = &step;
      break;
    }
  }
  std::vector<TimeTick> ticks;
  if (last <= first) return {{first, DateText(first, offset, true)}};
  // The limit of 16 bounds the ticks when even the longest step is too short for the span.
  for (int64_t tick = FirstTick(*chosen, first, offset); tick <= last && ticks.size() < 16;
       tick = NextTick(*chosen, tick, offset)) {
    std::string label;
    if (chosen->months != 0) {
      label = DateText(tick, offset).substr(0, 7);  // 2026-12
    } else {
      // Hours: 12-26 07:00; days and weeks: 2026-12-26.
      label =
          chosen->seconds < 86400 ? DateText(tick, offset, true).substr(5) : DateText(tick, offset);
    }
    ticks.push_back({tick, label});
  }
  return ticks;
}

}  // namespace tvx
