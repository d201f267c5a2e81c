/*
 * Ties each extra output to its environment variable and to the function that makes its bytes.
 * FigureFilesFromEnvironment collects the paths by going through the table, and FigureFilesProblem
 * turns down a chart that has no history to draw from. RunOutputs calls the make functions through
 * the rows and does the writing.
 */
#include "generator/output_table.h"

#include <cstdlib>

#include "ansi/html_page.h"
#include "ansi/png_picture.h"
#include "generator/chart_screen.h"
#include "generator/chart_svg.h"
#include "generator/figures.h"
#include "runtime/failure/failure.h"
#include "runtime/process/environment.h"

namespace tvx {
namespace {

std::string MakeJson(const OutputMaterial& m) {
  return FiguresJson(*m.census, *m.codes, m.area_code, m.time);
}

std::string MakePage(const OutputMaterial& m) {
  return HtmlPage(*m.cells, std::string(m.screen_name));
}

bool PicturesAvailable(std::string& why, int& err) { return CanMakePictures(why, err); }

// An empty result from PicturePng means failure, with the cause in why, so it must not be passed
// on as a picture's bytes.
std::string MakePicture(const OutputMaterial& m) {
  std::string why;
  std::string png = PicturePng(*m.cells, why);
  if (png.empty()) Fail(ExitStatus::kFileNotFound, kPictureVariable, why);
  return png;
}

// RunOutputs::Make parses this line back for the charts' last point, so the kFigures outputs must
// be made before the kHistory ones.
std::string MakeHistoryLine(const OutputMaterial& m) { return HistoryLine(*m.census, m.time); }

// The points are worked out beforehand for the rows' part counts, so the count asked for here must
// equal parts in this output's row.
std::string MakeChart(const OutputMaterial& m) {
  return ChartSvg(m.history_points(kChartParts).points, m.end, m.offset, m.area_code);
}

std::string MakeChartScreen(const OutputMaterial& m) {
  return ChartScreen(m.history_points(kChartColumns).points, m.now, m.offset, m.area_code);
}

}  // namespace

constexpr std::array<OutputRow, kOutputCount> kOutputs = {{
    {OutputId::kJson, kJsonVariable, "JSON", "JSON file", OutputWay::kReplaced,
     OutputSource::kFigures, true, nullptr, MakeJson, "", 0, "stats.json"},
    {OutputId::kPage, kPageVariable, "Page", "page", OutputWay::kReplaced, OutputSource::kCells,
     true, nullptr, MakePage, "", 0, "screen.html"},
    {OutputId::kPicture, kPictureVariable, "Picture", "picture", OutputWay::kReplaced,
     OutputSource::kCells, false, PicturesAvailable, MakePicture, "", 0, "screen.png"},
    {OutputId::kChart, kChartVariable, "Chart", "chart", OutputWay::kReplaced,
     OutputSource::kHistory, true, nullptr, MakeChart, "", kChartParts, "chart.svg"},
    {OutputId::kChartScreen, kChartScreenVariable, "Chart screen", "chart screen",
     OutputWay::kReplaced, OutputSource::kHistory, true, nullptr, MakeChartScreen, "",
     kChartColumns, "CHART.ANS"},
    {OutputId::kHistory, kHistoryVariable, "History", "history", OutputWay::kAppended,
     OutputSource::kFigures, false, nullptr, MakeHistoryLine, kHistoryHeader, 0, "history.csv"},
}};

// Each row at its id's place, so that a slot found by id is its row's.
static_assert([] {
  // Checked while compiling: two rows swapped in the table stop the build.
  for (size_t i = 0; i < kOutputs.size(); ++i) {
    if (static_cast<size_t>(kOutputs[i].id) != i) return false;
  }
  return true;
}());

FigureFiles FigureFilesFromEnvironment() {
  FigureFiles files;
  for (const OutputRow& row : kOutputs) {
    // A variable set to an empty value counts as not set.
    if (const char* value = std::getenv(row.variable); value != nullptr && *value != '\0') {
      files[row.id] = value;
    }
  }
  return files;
}

std::string FigureFilesProblem(const FigureFiles& files) {
  if (files[OutputId::kHistory]) return "";
  for (const OutputRow& row : kOutputs) {
    if (row.source == OutputSource::kHistory && files[row.id]) {
      return std::string(row.variable) + " is set but " + kHistoryVariable +
             " is not: the chart is drawn from the history; set " + kHistoryVariable +
             " to the history's file too";
    }
  }
  return "";
}

}  // namespace tvx
