#pragma once
// A board with every output a run writes besides the screen (the JSON, the
// page, the picture when libansilove is there, the history), each with
// previous bytes of its own, replaced by rename or, with their second hard
// links, rewritten in place; and a run of tvx on it in this process.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "generator/output_table.h"
#include "generator/statistics_run.h"
#include "tests/support/board.h"
#include "tests/support/fault_injector.h"

namespace tvx::testing {

// What a run in this process ended with.
using RunOutcome = Injected;

class OutputBoard {
 public:
  enum class Way { kRenamed, kInPlace };
  // With new_history, the history is not there before the run.
  explicit OutputBoard(Way way, bool new_history = false);

  // Every file back to its previous bytes, and no temporary file.
  void Reset();
  // tvx in this process, in the board's folder, under fault.
  RunOutcome Run(Fault fault = {}, Fault second = {}, RunMode mode = RunMode::kWrite);

  // Each file the run writes, by its path from the board's folder (the
  // screen's first); nullopt for one that is not there.
  using Contents = std::map<std::string, std::optional<std::string>>;
  Contents Read() const;
  // The same with the run's time in the JSON and the history as TIME.
  Contents ReadNormalized() const;
  // The temporary files left in the screen's folder and the web folder.
  std::vector<std::string> Temporaries() const;

  // Whether bytes are what a run in the middle of rewriting path in place
  // may leave: the new bytes with blanks to the old length (or, for the
  // picture, the old bytes after the new ones).
  bool InPart(const std::string& path, const std::string& bytes, const std::string& fresh) const;

  const std::vector<std::string>& paths() const { return paths_; }
  // As ReadNormalized gives them.
  const Contents& previous() const { return previous_; }
  Way way() const { return way_; }
  Board board;
  FigureFiles files;

 private:
  Way way_;
  bool new_history_;
  std::vector<std::string> paths_;
  Contents previous_;
};

inline constexpr char kOutputScreen[] = "screens/TVX.ANS";
inline constexpr char kOutputJson[] = "web/figures.json";
inline constexpr char kOutputPage[] = "web/screen.html";
inline constexpr char kOutputPicture[] = "web/screen.png";
inline constexpr char kOutputHistory[] = "web/history.csv";

// The history's lines with their run's time as TIME.
std::string WithoutTimes(const std::string& text);

}  // namespace tvx::testing
