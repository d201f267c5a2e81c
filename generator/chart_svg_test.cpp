// The SVG chart, read back as its reader would: well-formed XML with
// nothing outside it, three series linear in time and in count, a count
// axis from 0, dates at round steps, and each point's figures in its title.
#include "generator/chart_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "generator/chart_axes.h"

namespace tvx {
namespace {

// Whether text is well-formed XML as far as a chart goes: a declaration,
// then elements that nest and close, attributes quoted, no raw '<' or '&'
// in text, only the five entities.
std::string XmlProblem(const std::string& text) {
  // Names of the elements entered and not yet closed, innermost last. A closing tag has to match
  // the back, so a g closed while a text inside it is still open is reported.
  std::vector<std::string> open;
  size_t at = 0;
  if (!text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) return "no declaration";
  at = text.find('\n') + 1;
  const std::regex entity("&(amp|lt|gt|quot|apos);");
  while (at < text.size()) {
    const size_t lt = text.find('<', at);
    const std::string between =
        text.substr(at, lt == std::string::npos ? std::string::npos : lt - at);
    // With the five entities taken out, any ampersand left is a raw one. The text after the last
    // tag still goes through both tests before the loop ends.
    const std::string plain = std::regex_replace(between, entity, "");
    if (plain.find('&') != std::string::npos) return "a raw & in " + between;
    if (open.empty() && plain.find_first_not_of(" \n") != std::string::npos) {
      return "text outside the root: " + between;
    }
    if (lt == std::string::npos) break;
    const size_t gt = text.find('>', lt);
    if (gt == std::string::npos) return "a tag not closed";
    const std::string tag = text.substr(lt + 1, gt - lt - 1);
    // Group 1 is the slash of a closing tag, 2 the name, 5 the slash of an element that closes
    // itself. Names are lower-case letters only, so an XML comment or a foreignObject counts as
    // malformed, and so does a > inside an attribute, because the tag is cut at the first one.
    static const std::regex element(R"re(^(/?)([a-z]+)((\s+[a-zA-Z0-9:-]+="[^"<&]*")*)\s*(/?)$)re");
    std::smatch m;
    if (!std::regex_match(tag, m, element)) return "a malformed tag: <" + tag + ">";
    if (m[1] == "/") {
      if (open.empty() || open.back() != m[2]) return "</" + m[2].str() + "> closes nothing open";
      open.pop_back();
    } else if (m[5] != "/") {
      if (open.empty() && at > 40 && m[2] != "svg") return "a second root";
      open.push_back(m[2]);
    }
    at = gt + 1;
  }
  return open.empty() ? "" : "<" + open.back() + "> not closed";
}

// The line must be one that ParseHistoryLine accepts: the optional is dereferenced unchecked, and
// kPoints is built before any test runs.
HistoryPoint Point(const std::string& line) { return *ParseHistoryLine(line); }

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  // No exponents: 1e-5 would come out as 1 and -5 and shift each coordinate after it.
  const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stod(it->str()));
  }
  return numbers;
}

// The gaps are uneven (a day and a half, nearly a week, nearly eleven days), so a chart that
// placed points by index instead of by time would fail. The tallest count, 43, makes the count
// axis end at 50.
const std::vector<HistoryPoint> kPoints = {
    Point("2026-12-01T00:00:00+01:00,10,4,6,40,60"),
    Point("2026-12-02T12:00:00+01:00,12,5,7,42,58"),
    Point("2026-12-09T06:30:00+01:00,30,10,20,33,67"),
    Point("2026-12-20T00:00:00+01:00,43,13,30,30,70"),
};
// The last point lies at the run's time and so belongs on the plot's right edge. This reads
// kPoints, so it has to stay below it.
const int64_t kEnd = kPoints.back().time;

TEST(ChartSvg, IsStandaloneXmlThatSaysWhatItShows) {
  // The ampersand in the area code makes the test cover escaping, in the description and in the
  // legend.
  const std::string svg = ChartSvg(kPoints, kEnd, 3600, "6&9");
  EXPECT_EQ(XmlProblem(svg), "");
  EXPECT_NE(svg.find("viewBox=\"0 0 800 400\""), std::string::npos);
  for (const char* outside : {"<script", "href", "url(", "<image", "<foreignObject", "@import"}) {
    EXPECT_EQ(svg.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(svg.find("<title id=\"title\">Callers of the board over time</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<desc id=\"desc\">The users counted at each of 4 runs from 2026-12-01 00:00 "
                     "to 2026-12-20 00:00: all users, the local ones (area code 6&amp;9) and the "
                     "long-distance ones.</desc>"),
            std::string::npos);
  EXPECT_NE(svg.find(">local (area code 6&amp;9)</text>"), std::string::npos);
  // A code page 437 letter in the area code comes out as UTF-8.
  EXPECT_NE(ChartSvg(kPoints, kEnd, 0, "\x82").find("area code \xC3\xA9"), std::string::npos);
}

TEST(ChartSvg, EachSeriesIsLinearInTimeAndCountFromZero) {
  const std::string svg = ChartSvg(kPoints, kEnd, 3600, "609");
  // The count axis: 0 at the bottom, then 4 to 6 round lines (43: 10 to 50).
  const std::regex label(
      R"re(<text x="64" y="([0-9.]+)" text-anchor="end" stroke="none">([0-9]+)</text>)re");
  std::vector<std::pair<double, int>> labels;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator();
       ++it) {
    // A label's y is taken as 4 units below its grid line: 344 for the label 0 gives 340, the
    // bottom of the plot.
    labels.push_back({std::stod((*it)[1]) - 4, std::stoi((*it)[2])});
  }
  ASSERT_EQ(labels.size(), 6u);
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i].second, 10 * static_cast<int>(i));
  EXPECT_DOUBLE_EQ(labels.front().first, kPlotBottom);
  EXPECT_DOUBLE_EQ(labels.back().first, kPlotTop);
  // 290 units for 50 users are 5.8 a user, so 43 users belong at 340 - 249.4 = 90.6.
  const double per_count = (kPlotBottom - kPlotTop) / 50.0;
  // The cast keeps the division out of integers, where 700 units over 19 days of seconds would
  // give 0.
  const double per_second =
      (kPlotRight - kPlotLeft) / static_cast<double>(kEnd - kPoints.front().time);
  for (const auto& [name, figure] :
       {std::pair{"users", &HistoryPoint::users}, std::pair{"local", &HistoryPoint::local},
        std::pair{"distant", &HistoryPoint::distant}}) {
    const std::regex line("<polyline class=\"" + std::string(name) + "\"[^>]* points=\"([^\"]*)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, line)) << name;
    const std::vector<double> xy = Numbers(m[1]);
    // The numbers alternate x and y, point by point. The assertion stops the test here, so the
    // indexes below stay in range.
    ASSERT_EQ(xy.size(), 2 * kPoints.size()) << name;
    for (size_t i = 0; i < kPoints.size(); ++i) {
      // The tolerance admits coordinates rounded to one decimal, which are off by up to 0.05, and
      // little more.
      EXPECT_NEAR(xy[2 * i], kPlotLeft + (kPoints[i].time - kPoints.front().time) * per_second,
                  0.051)
          << name << " " << i;
      EXPECT_NEAR(xy[2 * i + 1], kPlotBottom - kPoints[i].*figure * per_count, 0.051)
          << name << " " << i;
    }
  }
  // Each point's figures, as its history line has them, in its title.
  const std::regex title("<g><title>([^<]*)</title>");
  std::vector<std::string> titles;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title); it != std::sregex_iterator();
       ++it) {
    titles.push_back((*it)[1]);
  }
  EXPECT_EQ(titles,
            (std::vector<std::string>{
                "2026-12-01T00:00:00+01:00: 10 users, 4 local (40%), 6 long distance (60%)",
                "2026-12-02T12:00:00+01:00: 12 users, 5 local (42%), 7 long distance (58%)",
                "2026-12-09T06:30:00+01:00: 30 users, 10 local (33%), 20 long distance (67%)",
                "2026-12-20T00:00:00+01:00: 43 users, 13 local (30%), 30 long distance (70%)"}));
}

// The count axis for each tallest count: round steps, 4 to 6 lines.
TEST(ChartAxes, CountsAreRoundFromZero) {
  // A tallest count of 6 still fits step 1 with 6 lines; 7 would need a seventh, so it takes step
  // 2 and 4 lines, up to 8. For 13, three lines of 5 would reach 15, but the minimum of 4 takes
  // the axis to 20.
  const struct {
    int64_t tallest, step;
    int lines;
  } cases[] = {{0, 1, 4},   {1, 1, 4},     {4, 1, 4},      {6, 1, 6},
               {7, 2, 4},   {13, 5, 4},    {25, 5, 5},     {43, 10, 5},
               {61, 20, 4}, {999, 200, 5}, {1000, 200, 5}, {123456, 50000, 4}};
  for (const auto& c : cases) {
    const CountAxis axis = ChooseCountAxis(c.tallest);
    EXPECT_EQ(axis.step, c.step) << c.tallest;
    EXPECT_EQ(axis.lines, c.lines) << c.tallest;
    EXPECT_GE(axis.top(), c.tallest) << c.tallest;
  }
}

// The time axis: a round step for the span, its ticks at round times in
// the run's offset, each labelled as a date.
TEST(ChartAxes, TimesAreRoundStepsForTheSpan) {
  const int64_t start = 1798761600 + 1234;  // 2027-01-01 00:20:34 UTC, a Friday
  // Ticks are round in local time: an hour's offset moves the first label from 01:00 to 02:00. The
  // 40-day case steps by weeks from a Monday. In the year's case January 2027 is left out, as it
  // began before start, while January 2028 just fits. An empty span still gives one tick.
  const struct {
    int64_t span;
    int offset;
    std::vector<std::string> labels;
  } cases[] = {
      {5 * 3600, 0, {"01-01 01:00", "01-01 02:00", "01-01 03:00", "01-01 04:00", "01-01 05:00"}},
      {5 * 3600, 3600, {"01-01 02:00", "01-01 03:00", "01-01 04:00", "01-01 05:00", "01-01 06:00"}},
      {3 * 86400,
       0,
       {"01-01 12:00", "01-02 00:00", "01-02 12:00", "01-03 00:00", "01-03 12:00", "01-04 00:00"}},
      {40 * 86400,
       0,
       {"2027-01-04", "2027-01-11", "2027-01-18", "2027-01-25", "2027-02-01", "2027-02-08"}},
      {365 * 86400, 0, {"2027-03", "2027-05", "2027-07", "2027-09", "2027-11", "2028-01"}},
      {0, 0, {"2027-01-01 00:20"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ChooseTimeTicks(start, start + c.span, c.offset)) {
      labels.push_back(tick.label);
      // A tick outside the span would be drawn outside the plot.
      EXPECT_GE(tick.time, start);
      EXPECT_LE(tick.time, start + c.span);
    }
    EXPECT_EQ(labels, c.labels) << c.span << " " << c.offset;
  }
}

}  // namespace
}  // namespace tvx
