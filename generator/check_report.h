#pragma once
// What tvx --check says: one line for each thing a real run would find,
// after the same steps; nothing at all in a real run. The flags by which
// the check opens what the run opens for writing are its, here.
#include <string>

#include "console/console.h"
#include "generator/statistics_run.h"
#include "runtime/files/file.h"
#include "runtime/output/diagnostics.h"

namespace tvx {

class CheckReport {
 public:
  CheckReport(Console& console, RunMode mode) : console_(console), on_(mode == RunMode::kCheck) {}
  bool on() const { return on_; }
  // How the check opens what the run opens for writing: it only asks.
  File::Access access() const {
    return on_ ? File::Access::kAskOnly : File::Access::kOpenForWriting;
  }
  void Say(const std::string& what, const std::string& text) {
    if (on_) console_.WriteLine(EscapeControls(what + ": " + text));
  }
  // A path as the walk found it, and how.
  void Found(const std::string& what, const std::string& shown, bool other_case,
             const std::string& how) {
    std::string found = other_case ? "a part in another letter case" : "as spelled";
    if (!how.empty()) found += ", " + how;
    Say(what, (shown.empty() ? std::string(".") : shown) + " (" + found + ")");
  }

 private:
  Console& console_;
  bool on_;
};

}  // namespace tvx
