/*
 * Builds a board whose outputs hold known old bytes, runs the generator on it under a fault and
 * reads back what is left on disk. The constructor writes the host files once; Reset then lays
 * down the outputs, and previous_ keeps them for comparison. Run leaves its results in place, so
 * Reset has to come before another run that should start from the old bytes.
 */
#include "tests/support/output_board.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "ansi/png_picture.h"
#include "console/console.h"
#include "console/line_terminal.h"
#include "runtime/process/account_switch.h"

namespace tvx::testing {
namespace {

// The previous bytes of each: the JSON and the page longer than the new
// ones, so that a rewrite in place pads them.
std::string PreviousBytes(const std::string& path) {
  if (path == kOutputScreen) return "previous screen";
  if (path == kOutputJson) return "{\"previous\":\"" + std::string(600, 'x') + "\"}\n";
  if (path == kOutputPage) return "<p>previous</p>" + std::string(9000, '\n');
  if (path == kOutputPicture) return std::string("\x89PNG previous") + std::string(40, 'p');
  return "time,users,local,distant,local_percent,distant_percent\n"
         "2026-01-01T00:00:00+00:00,1,1,0,100,0\n";
}

std::string LinkOf(const std::string& path) { return path + ".link"; }

}  // namespace

std::string WithoutTimes(const std::string& text) {
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  return std::regex_replace(text, time, "TIME");
}

OutputBoard::OutputBoard(Way way, bool new_history) : way_(way), new_history_(new_history) {
  board.SetUsers({{"609", 1}, {"609-1", 1}, {"215", 1}, {"609", 0}, {"(609)", 3}});
  board.SetTemplate("\x1b[1;33m|LC\x1b[0m of |TU local, |LP%\r\n\x1aSAUCE");
  ::mkdir(board.Path("web").c_str(), 0755);
  paths_ = {kOutputScreen, kOutputJson, kOutputPage, kOutputHistory};
  files[OutputId::kJson] = kOutputJson;
  files[OutputId::kPage] = kOutputPage;
  files[OutputId::kHistory] = kOutputHistory;
  if (CanMakePictures()) {
    paths_.push_back(kOutputPicture);
    files[OutputId::kPicture] = kOutputPicture;
  }
  // previous_ is read back from disk, so it has the same times taken out and the same missing
  // history as later reads.
  Reset();
  previous_ = ReadNormalized();
}

void OutputBoard::Reset() {
  // Both names go first, so each output is written as a new file with one link, whichever way the
  // last run replaced it.
  for (const std::string& path : paths_) {
    const std::string full = board.Path(path);
    ::unlink(LinkOf(full).c_str());
    ::unlink(full.c_str());
    if (path == kOutputHistory && new_history_) continue;
    WriteAll(full, PreviousBytes(path));
    // In place: a second name for each output, which a rename would cut.
    if (way_ == Way::kInPlace && path != kOutputScreen) {
      ::link(full.c_str(), LinkOf(full).c_str());
    }
  }
  for (const std::string& left : Temporaries()) {
    ::unlink(board.Path(left).c_str());
  }
}

RunOutcome OutputBoard::Run(Fault fault, Fault second, RunMode mode) {
  // The output paths are relative, so the run needs the board's folder as its working directory;
  // this descriptor leads back to the caller's.
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  const int null = ::open("/dev/null", O_WRONLY);
  (void)!::chdir(board.root().c_str());
  RunOutcome outcome;
  {
    LineTerminal terminal(null, false, false);
    Console console(terminal);
    console.Open();
    // The console is opened before the injector goes in, so no fault can fall on that. A Stop or
    // Failure is caught inside, so the folder is restored below.
    outcome = RunInjected(fault, second, [&] {
      HostPaths host(board.root() + "bbs/");
      StatisticsRun(console, host, OpenBoardFolder(host.BbsFolder()), mode, files);
    });
  }
  (void)!::fchdir(back);
  ::close(back);
  ::close(null);
  return outcome;
}

OutputBoard::Contents OutputBoard::Read() const {
  Contents contents;
  for (const std::string& path : paths_) {
    const std::string full = board.Path(path);
    contents[path] = Exists(full) ? std::optional(ReadAll(full)) : std::nullopt;
  }
  return contents;
}

OutputBoard::Contents OutputBoard::ReadNormalized() const {
  Contents contents = Read();
  for (auto& [path, bytes] : contents) {
    if (bytes && (path == kOutputJson || path == kOutputHistory)) *bytes = WithoutTimes(*bytes);
  }
  return contents;
}

std::vector<std::string> OutputBoard::Temporaries() const {
  std::vector<std::string> left;
  for (const char* folder : {"screens", "web"}) {
    for (const auto& entry : std::filesystem::directory_iterator(board.Path(folder))) {
      const std::string name = entry.path().filename();
      if (name.rfind(".tvx-new-", 0) == 0) left.push_back(std::string(folder) + "/" + name);
    }
  }
  return left;
}

bool OutputBoard::InPart(const std::string& path, const std::string& bytes,
                         const std::string& fresh) const {
  // A history that was not there counts as empty, and then nothing longer than fresh passes.
  const std::string old = previous_.at(path).value_or("");
  // The finished new bytes alone do not count: there must be a tail. With 10 fresh bytes over 16
  // old ones, lengths 11 to 16 pass if the rest is blanks.
  if (bytes.size() <= fresh.size() || bytes.compare(0, fresh.size(), fresh) != 0) return false;
  const std::string tail = bytes.substr(fresh.size());
  // The picture's tail must be the old file from the same offset on: in that example, its last 6
  // bytes.
  if (path == kOutputPicture) return tail == old.substr(std::min(old.size(), fresh.size()));
  // Blanks up to the old length (the run's time, taken out, was longer).
  return bytes.size() <= old.size() && tail == std::string(tail.size(), ' ');
}

}  // namespace tvx::testing
