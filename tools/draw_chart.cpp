// draw_chart: draws a history (TVX_HISTORY's file) as tvx's charts do, the
// history's last line taken as the run's: the README's picture of the
// chart, made from the demo board's history (make_board --history).
//
//   draw_chart HISTORY AREA_CODE [--screen] > chart
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "generator/chart_screen.h"
#include "generator/chart_svg.h"
#include "generator/history_points.h"

namespace {

tvx::ChartPoints Read(const char* path, size_t n, int64_t end) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  tvx::ChartPoints points = tvx::ReadChartPoints(
      [&](char* buffer, size_t size) {
        const ssize_t got = ::read(fd, buffer, size);
        return got > 0 ? static_cast<size_t>(got) : size_t{0};
      },
      std::nullopt, n, end);
  ::close(fd);
  return points;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--screen") != 0) || argc > 4) {
    std::cerr << "usage: draw_chart HISTORY AREA_CODE [--screen] > chart\n";
    return 2;
  }
  const bool screen = argc == 4;
  // The last line's time, for the span's end: one pass for it first.
  const tvx::ChartPoints all = Read(argv[1], 1, INT64_MAX);
  if (all.points.empty()) {
    std::cerr << argv[1] << ": no lines of a history\n";
    return 1;
  }
  const tvx::HistoryPoint& last = all.points.back();
  const tvx::ChartPoints points =
      Read(argv[1], screen ? tvx::kChartColumns : tvx::kChartParts, last.time);
  const std::string drawn =
      screen ? tvx::ChartScreen(points.points, points.points.back(), last.offset, argv[2])
             : tvx::ChartSvg(points.points, last.time, last.offset, argv[2]);
  std::fwrite(drawn.data(), 1, drawn.size(), stdout);
  return 0;
}
