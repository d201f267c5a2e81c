/*
 * Turns the text of a history into the few points a chart draws, in one pass. ReadChartPoints cuts
 * the input into lines and gives each to ParseHistoryLine; what parses goes to one PointPicker for
 * each chart, and the rest is counted as bad. A picker keeps its first lines and the last line of
 * each part side by side, because only at the end is it known whether the history was short enough
 * to show whole.
 */
#include "generator/history_points.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "generator/civil_date.h"

namespace tvx {
namespace {

// Digits at text[at, at + count) as a number, or -1.
int Digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// A non-negative decimal number without sign or leading blanks, whole.
bool Number(std::string_view text, int32_t& out) {
  // Ten digits are enough for an int32_t; a ten-digit value above 2147483647 fails in from_chars.
  if (text.empty() || text.size() > 10) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

bool HistoryPoint::operator==(const HistoryPoint& other) const {
  // The stamp can differ where time and offset agree: +00:00 and -00:00 both give offset 0.
  return time == other.time && offset == other.offset && Stamp() == other.Stamp() &&
         users == other.users && local == other.local && distant == other.distant &&
         local_percent == other.local_percent && distant_percent == other.distant_percent;
}

std::optional<std::pair<int64_t, int>> ParseIsoTime(std::string_view t) {
  if (t.size() != 25 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || (t[19] != '+' && t[19] != '-') || t[22] != ':') {
    return std::nullopt;
  }
  const int y = Digits(t, 0, 4), mo = Digits(t, 5, 2), d = Digits(t, 8, 2);
  const int h = Digits(t, 11, 2), mi = Digits(t, 14, 2), s = Digits(t, 17, 2);
  const int oh = Digits(t, 20, 2), om = Digits(t, 23, 2);
  // Digits returns -1 for anything but digits, so the lower bounds also reject those. Second 60 is
  // let through for a leap second.
  if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 60 || oh < 0 || oh > 23 || om < 0 || om > 59) {
    return std::nullopt;
  }
  const int offset = (t[19] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  // Counts the local clock as if it were UTC, then takes the offset off: 07:45 at +01:00 is 27900
  // - 3600 = 24300 seconds, 06:45 UTC.
  const int64_t local = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return std::pair{local - offset, offset};
}

std::optional<HistoryPoint> ParseHistoryLine(std::string_view line) {
  HistoryPoint point;
  std::string_view fields[6];
  for (int i = 0; i < 6; ++i) {
    const size_t comma = line.find(',');
    // Fields 0 to 4 must end in a comma and field 5 must not, so both five and seven fields are
    // refused.
    if ((comma == std::string_view::npos) != (i == 5)) return std::nullopt;
    fields[i] = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
  const auto time = ParseIsoTime(fields[0]);
  if (!time) return std::nullopt;
  point.time = time->first;
  point.offset = time->second;
  // ParseIsoTime has accepted exactly 25 characters, so the 26th byte of stamp stays zero and ends
  // the string for Stamp().
  std::memcpy(point.stamp, fields[0].data(), fields[0].size());
  int32_t* figures[5] = {&point.users, &point.local, &point.distant, &point.local_percent,
                         &point.distant_percent};
  for (int i = 0; i < 5; ++i) {
    if (!Number(fields[i + 1], *figures[i])) return std::nullopt;
  }
  // Subtracting cannot overflow once local is known not to exceed users; adding local and distant
  // could.
  if (point.local > point.users || point.distant != point.users - point.local ||
      point.local_percent > 100 || point.distant_percent > 100) {
    return std::nullopt;
  }
  return point;
}

void PointPicker::Add(const HistoryPoint& point) {
  ++lines_;
  if (first_.size() <= n_) first_.push_back(point);
  if (parts_.empty()) parts_.resize(n_);
  const int64_t start = first_.front().time;
  const int64_t span = end_ - start;
  // A line at or after end_, or any line when the span is empty, goes to the last part.
  size_t part = n_ - 1;
  if (span > 0 && point.time < end_) {
    const int64_t from = std::max<int64_t>(point.time - start, 0);
    // Exact in 64 bits for any span short of millions of years.
    part = static_cast<size_t>(from * static_cast<int64_t>(n_) / span);
    part = std::min(part, n_ - 1);
  }
  // A later line replaces an earlier one, so the last one added wins.
  parts_[part] = point;
}

std::vector<HistoryPoint> PointPicker::Points() const {
  if (lines_ <= n_) return first_;
  std::vector<HistoryPoint> points;
  for (const auto& part : parts_) {
    if (part) points.push_back(*part);
  }
  return points;
}

ChartPoints ReadChartPoints(const std::function<size_t(char*, size_t)>& read,
                            std::optional<HistoryPoint> extra, size_t n, int64_t end) {
  return ReadChartPoints(read, extra, std::vector<size_t>{n}, end).front();
}

std::vector<ChartPoints> ReadChartPoints(const std::function<size_t(char*, size_t)>& read,
                                         std::optional<HistoryPoint> extra,
                                         const std::vector<size_t>& parts, int64_t end) {
  int bad = 0;
  std::vector<PointPicker> pickers;
  for (const size_t n : parts) pickers.emplace_back(n, end);
  auto add = [&](const HistoryPoint& point) {
    for (PointPicker& picker : pickers) picker.Add(point);
  };
  // A line longer than any the history writes is no line of its own: it is
  // passed over without being held.
  char buffer[64 * 1024];
  std::string line;
  constexpr size_t kLongest = 128;
  bool first = true, too_long = false;
  auto take = [&] {
    if (too_long) {
      ++bad;
    } else if (const auto point = ParseHistoryLine(line)) {
      add(*point);
    } else if (!(first && line.starts_with("time,"))) {
      ++bad;  // the header is the history's own
    }
    first = false;
    too_long = false;
    line.clear();
  };
  for (size_t got; (got = read(buffer, sizeof buffer)) > 0;) {
    for (size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        take();
      } else if (line.size() < kLongest) {
        line += buffer[i];
      } else {
        too_long = true;
      }
    }
  }
  // Counted even if it would parse: a final 40 cut to 4 still looks like a valid percentage.
  if (!line.empty() || too_long) ++bad;  // cut: no line end
  if (extra) add(*extra);
  std::vector<ChartPoints> charts;
  for (const PointPicker& picker : pickers) charts.push_back({picker.Points(), bad});
  return charts;
}

}  // namespace tvx
