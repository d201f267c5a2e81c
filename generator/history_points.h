#pragma once
// The points of a chart of the history (TVX_HISTORY's lines): the span from
// the first line's time to this run's is cut into n equal parts, and each
// part that holds lines gives one point, its last line; a history of n
// lines or fewer gives one point a line. The history is streamed through a
// fixed buffer, so memory is that of the n points whatever its length. A
// line that is not one of the history's own (hand-edited, cut) is passed
// over and counted.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

// One line of the history: its time (seconds since the epoch, and the
// offset from UTC it was written in) and its six figures.
struct HistoryPoint {
  int64_t time = 0;
  int offset = 0;    // seconds east of UTC
  char stamp[26]{};  // as the line has it: 2026-12-26T07:45:00+01:00
  int32_t users = 0, local = 0, distant = 0, local_percent = 0, distant_percent = 0;
  std::string_view Stamp() const { return stamp; }
  bool operator==(const HistoryPoint& other) const;
};

// A line of the history as HistoryLine writes it (without its line end),
// or nullopt for anything else: the header, a hand-edited or cut line.
std::optional<HistoryPoint> ParseHistoryLine(std::string_view line);

// "2026-12-26T07:45:00+01:00": the time and its offset, or nullopt.
std::optional<std::pair<int64_t, int>> ParseIsoTime(std::string_view text);

// Picks the points of lines given in the history's order.
class PointPicker {
 public:
  // n parts of the span from the first line's time to end (this run's).
  PointPicker(size_t n, int64_t end) : n_(n), end_(end) {}
  void Add(const HistoryPoint& point);
  std::vector<HistoryPoint> Points() const;

 private:
  size_t n_;
  int64_t end_;
  size_t lines_ = 0;
  std::vector<HistoryPoint> first_;                 // up to n + 1: all, for a short history
  std::vector<std::optional<HistoryPoint>> parts_;  // the last line of each part
};

// The points of a history read piece by piece by read (which fills a
// buffer and returns how much it put there, 0 at the end), with extra
// (this run's line, not yet appended) after it when given; bad counts the
// lines passed over. A line without its line end at the end is a cut one.
struct ChartPoints {
  std::vector<HistoryPoint> points;
  int bad = 0;
};
ChartPoints ReadChartPoints(const std::function<size_t(char* buffer, size_t size)>& read,
                            std::optional<HistoryPoint> extra, size_t n, int64_t end);
// The same for several charts in one pass: the points in each of parts.
std::vector<ChartPoints> ReadChartPoints(
    const std::function<size_t(char* buffer, size_t size)>& read, std::optional<HistoryPoint> extra,
    const std::vector<size_t>& parts, int64_t end);

}  // namespace tvx
