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

}  // namespace

std::string ChartSvg(const std::vector<HistoryPoint>& points, int64_t end, int offset,
                     std::string_view area_code) {
  const int64_t first = points.empty() ? end : std::min(points.front().time, end);
  // A span of nothing still has a width: an hour around it.
  const int64_t from = end > first ? first : first - 1800;
  const int64_t to = end > first ? end : end + 1800;
  int64_t tallest = 0;
  for (const HistoryPoint& p : points) tallest = std::max<int64_t>(tallest, p.users);
  const CountAxis counts = ChooseCountAxis(tallest);
  auto x = [&](int64_t time) {
    return kPlotLeft + static_cast<double>(time - from) * (kPlotRight - kPlotLeft) /
                           static_cast<double>(to - from);
  };
  auto y = [&](int64_t count) {
    return kPlotBottom - static_cast<double>(count) * (kPlotBottom - kPlotTop) /
                             static_cast<double>(counts.top());
  };
  const std::string area = XmlText(area_code);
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
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  // The count axis: its grid lines and labels.
  svg += "<g class=\"counts\" stroke=\"#555555\" fill=\"#aaaaaa\">\n";
  for (int line = 0; line <= counts.lines; ++line) {
    const int64_t count = counts.step * line;
    const std::string at = Number(y(count));
    svg += "<line x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + at + "\" x2=\"" +
           std::to_string(kPlotRight) + "\" y2=\"" + at + "\"/>";
    svg += "<text x=\"" + std::to_string(kPlotLeft - 6) + "\" y=\"" + Number(y(count) + 4) +
           "\" text-anchor=\"end\" stroke=\"none\">" + std::to_string(count) + "</text>\n";
  }
  svg += "</g>\n";
  // The time axis: a tick and a date at each round step.
  svg += "<g class=\"times\" stroke=\"#555555\" fill=\"#aaaaaa\">\n";
  for (const TimeTick& tick : ChooseTimeTicks(from, to, offset)) {
    const std::string at = Number(x(tick.time));
    svg += "<line x1=\"" + at + "\" y1=\"" + std::to_string(kPlotTop) + "\" x2=\"" + at +
           "\" y2=\"" + std::to_string(kPlotBottom + 5) + "\"/>";
    svg += "<text x=\"" + at + "\" y=\"" + std::to_string(kPlotBottom + 20) +
           "\" text-anchor=\"middle\" stroke=\"none\">" + XmlText(tick.label) + "</text>\n";
  }
  svg += "</g>\n";
  // The three series, each one polyline.
  const struct {
    const char* name;
    const char* colour;
    int32_t HistoryPoint::*figure;
  } series[] = {{"distant", kDistantColour, &HistoryPoint::distant},
                {"local", kLocalColour, &HistoryPoint::local},
                {"users", kUsersColour, &HistoryPoint::users}};
  for (const auto& s : series) {
    svg += "<polyline class=\"" + std::string(s.name) + "\" fill=\"none\" stroke=\"" + s.colour +
           "\" stroke-width=\"2\" points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i > 0) svg += ' ';
      svg += Number(x(points[i].time)) + "," + Number(y(points[i].*s.figure));
    }
    svg += "\"/>\n";
  }
  // Each point: its three marks and its figures, as the history line has them.
  svg += "<g class=\"points\">\n";
  for (const HistoryPoint& p : points) {
    svg += "<g><title>" + XmlText(p.Stamp()) + ": " + std::to_string(p.users) + " users, " +
           std::to_string(p.local) + " local (" + std::to_string(p.local_percent) + "%), " +
           std::to_string(p.distant) + " long distance (" + std::to_string(p.distant_percent) +
           "%)</title>";
    for (const auto& s : series) {
      svg += "<circle class=\"" + std::string(s.name) + "\" cx=\"" + Number(x(p.time)) +
             "\" cy=\"" + Number(y(p.*s.figure)) + "\" r=\"3\" fill=\"" + s.colour + "\"/>";
    }
    svg += "</g>\n";
  }
  svg += "</g>\n";
  // The legend, above the chart.
  const struct {
    const char* colour;
    std::string text;
  } legend[] = {{kUsersColour, "all users"},
                {kLocalColour, "local (area code " + area + ")"},
                {kDistantColour, "long distance"}};
  int left = kPlotLeft;
  svg += "<g class=\"legend\">\n";
  for (const auto& item : legend) {
    svg += "<rect x=\"" + std::to_string(left) + "\" y=\"22\" width=\"14\" height=\"4\" fill=\"" +
           item.colour + "\"/><text x=\"" + std::to_string(left + 20) +
           "\" y=\"28\" fill=\"#aaaaaa\">" + item.text + "</text>\n";
    left += 40 + static_cast<int>(item.text.size()) * 8;
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace tvx
