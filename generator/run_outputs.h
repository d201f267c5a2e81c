#pragma once
// The files a run writes besides the screen, as one set: each row of the
// outputs' table (output_table.h) walked, checked, planned, readied,
// locked and put in place by the same steps, in the table's order; and
// the rule that no file the run writes may be one it reads, nor two of
// them one file.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "generator/check_report.h"
#include "generator/output_table.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/files/replacement_file.h"

namespace tvx {

// A file the run reads or writes: what a refusal calls it, and which file
// it is.
struct Input {
  std::string what;
  File::Identity identity;
};

// A file the run writes may be none of the files already named (inputs):
// writing it would replace that file. Compared by device and inode, so
// links count; refused with a line and 255 (Stop). An empty name, or a
// folder at the name, is no file to write (5).
void CheckNotAnInput(Console& console, const Walked& target, std::string_view name,
                     const std::vector<Input>& inputs);

class RunOutputs {
 public:
  RunOutputs(Console& console, const Walker& walker, bool plan_only, const FigureFiles& files);

  // Each output named walked, in the table's order, and checked: none may
  // be an input, the screen or another output (those that are there by
  // identity, those that are not yet by their folder and name); what makes
  // it must be available. Each one there joins inputs.
  void Walk(std::vector<Input>& inputs, const Walked& screen);
  bool Wants(OutputId id) const { return slot(id).walked.has_value() || slot(id).file.has_value(); }
  bool Wants(OutputSource source) const;

  // The bytes of the outputs made from source.
  void Make(OutputSource source, const OutputMaterial& material);

  // tvx --check: each output's plan, asked as the run would ask it.
  void SayPlans(CheckReport& report);

  // Before the screen is begun: each replacement decided (a new file made
  // beside it, or the file held for its rewrite in place), and every lock
  // the commit needs taken, within the bound.
  void Lock(const std::vector<File::Identity>& in_use);
  // Still before the screen's commit, for the outputs made from source:
  // the room each needs asked, and each new file written whole beside the
  // one it replaces and synced.
  void Prepare(OutputSource source);
  // The outputs made from source are left as they were: their new files
  // removed, their commit not made; reason says why, in the last line.
  void Withdraw(OutputSource source, const std::string& reason);
  // After the screen's commit: each put in place, in the table's order; a
  // failure stops none of the others, and the first one is raised at the
  // end with a line that says of each output whether it is new, as it
  // was, or (in place, a write that failed) may be rewritten in part.
  void Commit(const std::string& screen);

 private:
  enum class Fate { kAsItWas, kNew, kInPart };
  struct Slot {
    const OutputRow* row = nullptr;
    std::optional<Walked> walked;  // until its replacement takes it
    std::string shown;
    std::string bytes;
    std::optional<ReplacementFile> file;
    bool withdrawn = false;
    Fate fate = Fate::kAsItWas;
  };
  Slot& slot(OutputId id) { return slots_[static_cast<size_t>(id)]; }
  const Slot& slot(OutputId id) const { return slots_[static_cast<size_t>(id)]; }
  // How far a rewrite in place reaches: the old length when it is padded.
  static void RewriteInPlace(Slot& s);
  void CommitOne(Slot& s);
  std::string States(const std::string& screen) const;
  std::vector<ChartPoints> HistoryPoints(const HistoryPoint& now, const std::vector<size_t>& parts);
  void CheckFolder(const OutputRow& row, const Walked& walked) const;

  Console& console_;
  const Walker& walker_;
  bool plan_only_;
  const FigureFiles& files_;
  std::array<Slot, kOutputCount> slots_;
  std::string withdrawn_reason_;
};

}  // namespace tvx
