#include "generator/chart_svg.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"
#include "generator/chart_axes.h"

namespace tvx {
namespace {

// The sample screen's colours: total users bright cyan, local bright
// green, long distance bright red (the PC's palette).
constexpr const char* kUsersColour = "#55ffff";
constexpr const char* kLocalColour = "#55ff55";
constexpr const char* kDistantColour = "#ff5555";

// Text for XML: code page 437 as UTF-8, the markup characters escaped, a
// control as a blank (XML 1.0 has no place for one).
std::string XmlText(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += ' ';
        } else if (byte < 0x80) {
          out += c;
        } else {
          AppendCp437Glyph(out, byte);
        }
    }
  }
  return out;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Where a time and a count fall on the plot: the span from first to end
// across, the count axis from 0 up.
struct Plot {
  int64_t from = 0, to = 0;
  CountAxis counts;
  double x(int64_t time) const {
    return kPlotLeft + static_cast<double>(time - from) * (kPlotRight - kPlotLeft) /
                           static_cast<double>(to - from);
  }
  double y(int64_t count) const {
    return kPlotBottom - static_cast<double>(count) * (kPlotBottom - kPlotTop) /
                             static_cast<double>(counts.top());
  }
};

Plot PlotOf(const std::vector<HistoryPoint>& points, int64_t end) {
  const int64_t first = points.empty() ? end : std::min(points.front().time, end);
  int64_t tallest = 0;
  for (const HistoryPoint& p : points) tallest = std::max<int64_t>(tallest, p.users);
  // A span of nothing still has a width: an hour around it.
  return {end > first ? first : first - 1800, end > first ? end : end + 1800,
          ChooseCountAxis(tallest)};
}

// The three series, in the order they are drawn: the last on top.
struct Series {
  const char* name;
  const char* colour;
  int32_t HistoryPoint::*figure;
};
constexpr Series kSeries[] = {{"distant", kDistantColour, &HistoryPoint::distant},
                              {"local", kLocalColour, &HistoryPoint::local},
                              {"users", kUsersColour, &HistoryPoint::users}};

// The document's start: its size, title, description and background.
std::string Opening(const std::vector<HistoryPoint>& points, int offset, const std::string& area) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
      std::to_string(kChartWidth) + " " + std::to_string(kChartHeight) +
      "\" role=\"img\" aria-labelledby=\"title desc\" font-family=\"monospace\" "
      "font-size=\"12\">\n";
  svg += "<title id=\"title\">Callers of the board over time</title>\n";
  svg +=
      "<desc id=\"desc\">The users counted at each of " + std::to_string(points.size()) + " runs" +
      (points.empty() ? std::string()
                      : " from " + DateText(points.front().time, offset, true) + " to " +
                            DateText(points.back().time, offset, true)) +
      ": all users, the local ones (area code " + area + ") and the long-distance ones.</desc>\n";
  return svg + "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
}

// The count axis: its grid lines and labels.
std::string CountLines(const Plot& plot) {
  std::string svg = "<g class=\"counts\" stroke=\"#555555\" fill=\"#aaaaaa\">\n";
  for (int line = 0; line <= plot.counts.lines; ++line) {
    const int64_t count = plot.counts.step * line;
    const std::string at = Number(plot.y(count));
    svg += "<line x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + at + "\" x2=\"" +
           std::to_string(kPlotRight) + "\" y2=\"" + at + "\"/>";
    svg += "<text x=\"" + std::to_string(kPlotLeft - 6) + "\" y=\"" + Number(plot.y(count) + 4) +
           "\" text-anchor=\"end\" stroke=\"none\">" + std::to_string(count) + "</text>\n";
  }
  return svg + "</g>\n";
}

// The time axis: a tick and a date at each round step.
std::string TimeTicks(const Plot& plot, int offset) {
  std::string svg = "<g class=\"times\" stroke=\"#555555\" fill=\"#aaaaaa\">\n";
  for (const TimeTick& tick : ChooseTimeTicks(plot.from, plot.to, offset)) {
    const std::string at = Number(plot.x(tick.time));
    svg += "<line x1=\"" + at + "\" y1=\"" + std::to_string(kPlotTop) + "\" x2=\"" + at +
           "\" y2=\"" + std::to_string(kPlotBottom + 5) + "\"/>";
    svg += "<text x=\"" + at + "\" y=\"" + std::to_string(kPlotBottom + 20) +
           "\" text-anchor=\"middle\" stroke=\"none\">" + XmlText(tick.label) + "</text>\n";
  }
  return svg + "</g>\n";
}

// Each series as one polyline.
std::string Lines(const std::vector<HistoryPoint>& points, const Plot& plot) {
  std::string svg;
  for (const Series& s : kSeries) {
    svg += "<polyline class=\"" + std::string(s.name) + "\" fill=\"none\" stroke=\"" + s.colour +
           "\" stroke-width=\"2\" points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i > 0) svg += ' ';
      svg += Number(plot.x(points[i].time)) + "," + Number(plot.y(points[i].*s.figure));
    }
    svg += "\"/>\n";
  }
  return svg;
}

// Each point: its three marks and its figures, as the history line has them.
std::string Marks(const std::vector<HistoryPoint>& points, const Plot& plot) {
  std::string svg = "<g class=\"points\">\n";
  for (const HistoryPoint& p : points) {
    svg += "<g><title>" + XmlText(p.Stamp()) + ": " + std::to_string(p.users) + " users, " +
           std::to_string(p.local) + " local (" + std::to_string(p.local_percent) + "%), " +
           std::to_string(p.distant) + " long distance (" + std::to_string(p.distant_percent) +
           "%)</title>";
    for (const Series& s : kSeries) {
      svg += "<circle class=\"" + std::string(s.name) + "\" cx=\"" + Number(plot.x(p.time)) +
             "\" cy=\"" + Number(plot.y(p.*s.figure)) + "\" r=\"3\" fill=\"" + s.colour + "\"/>";
    }
    svg += "</g>\n";
  }
  return svg + "</g>\n";
}

// The legend, above the chart.
std::string Legend(const std::string& area) {
  const struct {
    const char* colour;
    std::string text;
  } legend[] = {{kUsersColour, "all users"},
                {kLocalColour, "local (area code " + area + ")"},
                {kDistantColour, "long distance"}};
  int left = kPlotLeft;
  std::string svg = "<g class=\"legend\">\n";
  for (const auto& item : legend) {
    svg += "<rect x=\"" + std::to_string(left) + "\" y=\"22\" width=\"14\" height=\"4\" fill=\"" +
           item.colour + "\"/><text x=\"" + std::to_string(left + 20) +
           "\" y=\"28\" fill=\"#aaaaaa\">" + item.text + "</text>\n";
    left += 40 + static_cast<int>(item.text.size()) * 8;
  }
  return svg + "</g>\n";
}

}  // namespace

std::string ChartSvg(const std::vector<HistoryPoint>& points, int64_t end, int offset,
                     std::string_view area_code) {
  const Plot plot = PlotOf(points, end);
  const std::string area = XmlText(area_code);
  return Opening(points, offset, area) + CountLines(plot) + TimeTicks(plot, offset) +
         Lines(points, plot) + Marks(points, plot) + Legend(area) + "</svg>\n";
}

}  // namespace tvx
