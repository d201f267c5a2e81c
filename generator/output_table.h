#pragma once
// Every file a run writes besides the screen, one row each: its variable,
// what messages and --check call it, how its bytes are made and how it is
// written. The walks, the checks, --check, the preparation, the commit and
// the clean-up all go through this table in its order, which is also the
// order of the commit after the screen; a new output is one row and the
// function that makes its bytes.
#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "generator/census.h"
#include "generator/history_points.h"

namespace tvx {

enum class OutputId : int { kJson, kPage, kPicture, kChart, kChartScreen, kHistory };
inline constexpr int kOutputCount = 6;

// Replaced whole, as the screen is (a new file renamed over it, or
// rewritten in place), or a line appended.
enum class OutputWay { kReplaced, kAppended };
// What its bytes are made from: the census and the run's time, known
// before any file is written; the history's points, this run's line
// among them; or the cells of the screen as it is written.
enum class OutputSource { kFigures, kHistory, kCells };

// What the bytes of every output are made from.
struct OutputMaterial {
  const Census* census = nullptr;
  const AreaCodeCounts* codes = nullptr;  // by area code, for the JSON
  std::string_view area_code;
  std::string time;                   // ISO 8601, the run's
  const CellMemory* cells = nullptr;  // the new screen's, for kCells
  std::string_view screen_name;       // as on disk, for a page's title
  // For kHistory: the history's points in n parts, this run's line (now)
  // the last of them; the run's time and its offset from UTC.
  std::function<ChartPoints(size_t n)> history_points;
  HistoryPoint now;
  int64_t end = 0;
  int offset = 0;
};

struct OutputRow {
  OutputId id;
  const char* variable;  // the environment variable that names it
  const char* what;      // its line in --check
  const char* noun;      // what its replacement's messages call it
  OutputWay way;
  OutputSource source;
  // Rewritten in place, a shorter file is padded to the old length with
  // blanks (which the format allows at its end) until the cut, so that no
  // reader, and no power loss before the cut, meets the old file's tail.
  bool blanks_in_place;
  // Whether what makes it can be had, asked before anything is written
  // (nullptr: always); why says what to install, or what kept it from
  // loading, and err the system's reason (ENOENT: not installed).
  bool (*available)(std::string& why, int& err);
  // Its bytes; fails as its failure is documented. For an appended row,
  // the line; its header is header.
  std::string (*make)(const OutputMaterial& material);
  const char* header;
  // The number of parts of the history's span its points are taken from
  // (kHistory only); the history must then be named too.
  size_t parts = 0;
  // A name for it in a folder, for a cure that says to name a file.
  const char* example = "";

  // What a refusal calls it: "TVX_JSON's file".
  std::string role() const { return std::string(variable) + "'s file"; }
};

extern const std::array<OutputRow, kOutputCount> kOutputs;

// The paths of the outputs a run writes, from the current folder, by row.
struct FigureFiles {
  std::array<std::optional<std::string>, kOutputCount> paths;
  std::optional<std::string>& operator[](OutputId id) { return paths[static_cast<size_t>(id)]; }
  const std::optional<std::string>& operator[](OutputId id) const {
    return paths[static_cast<size_t>(id)];
  }
};

// The outputs named in the environment, by each row's variable.
FigureFiles FigureFilesFromEnvironment();
// "" when the outputs named can be written together; else why not (a
// chart named without the history it is drawn from).
std::string FigureFilesProblem(const FigureFiles& files);

}  // namespace tvx
