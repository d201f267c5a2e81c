#include "generator/statistics_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ansi/pc_screen.h"
#include "config/config_record.h"
#include "generator/board_inputs.h"
#include "generator/census.h"
#include "generator/check_report.h"
#include "generator/figures.h"
#include "generator/format_percent.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "generator/load_host_config.h"
#include "generator/open_input.h"
#include "generator/output_table.h"
#include "generator/run_outputs.h"
#include "generator/template_codes.h"
#include "generator/template_expander.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/dos/dos_path.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/bounded_lock.h"
#include "runtime/files/buffered_writer.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/files/replacement_file.h"
#include "runtime/kernel/descriptor.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"
#include "runtime/process/environment.h"

namespace tvx {
namespace {

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The screen and the template, which are nearly always in one folder: that
// folder is then walked once, and each name from it. folder holds it open
// for as long as the other two are used (declared first, closed last).
struct ScreenFiles {
  Walked folder;
  Walked screen;
  Walked source;
};

// Both opened by their walks: the screen with screen_flags
// (ReplacementFile::OpenFlags), the template for reading.
ScreenFiles WalkScreenFiles(const Walker& walker, const std::string& screen,
                            const std::string& source, int screen_flags) {
  ScreenFiles found;
  const std::string folder = FolderOf(screen);
  if (!folder.empty() && folder == FolderOf(source)) {
    found.folder = walker.WalkFolder(AT_FDCWD, "", folder);
  }
  if (!found.folder.folder.valid() || found.folder.folder_missing != 0) {
    // Apart, or missing: each walked, and reported, under its own path.
    found.screen = walker.OpenFile(AT_FDCWD, "", screen, screen_flags);
    found.source = walker.OpenFile(AT_FDCWD, "", source, O_RDONLY);
    return found;
  }
  const int fd = found.folder.folder.get();
  found.screen =
      walker.OpenFile(fd, found.folder.shown, screen.substr(folder.size()), screen_flags);
  found.source = walker.OpenFile(fd, found.folder.shown, source.substr(folder.size()), O_RDONLY);
  return found;
}

// The census as the check and the last line of a run say it.
std::string Figures(const Census& census) {
  return std::to_string(census.TotalUsers) + " users counted, " +
         std::to_string(census.LocalCount) + " local (" +
         FormatPercent(census.LocalCount, census.TotalUsers) + "%), " +
         std::to_string(census.DistantCount) + " long-distance (" +
         FormatPercent(census.DistantCount, census.TotalUsers) + "%)";
}

// The new screen as a pass of the template makes it, its size and cells as
// a caller's PC shows them, when a view is drawn; written to out, when
// there is one. The views are drawn from the cells of the bytes written.
struct ScreenSink {
  BufferedWriter* out = nullptr;
  PcScreen* cells = nullptr;
  uint64_t bytes = 0;
  void Put(uint8_t byte) {
    ++bytes;
    if (out != nullptr) out->Put(byte);
    if (cells != nullptr) cells->Feed(byte);
  }
  void Put(std::string_view text) {
    bytes += text.size();
    if (out != nullptr) out->Put(text);
    if (cells != nullptr) cells->Feed(text);
  }
};

// The template up to the size it had when it was opened: one that another
// process keeps growing is expanded as it was then, never for ever.
template <typename Sink>
void ExpandTemplate(File& source, Sink& out, TemplateExpander& expander) {
  std::array<uint8_t, 64 * 1024> buffer;
  uint64_t left = source.size_at_open().value_or(source.Size());
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    const size_t n = source.ReadUpTo(buffer.data(), want);
    left -= n;
    if (!expander.Feed({buffer.data(), n}, out) || n < want) break;
  }
  expander.Finish(out);
}

// One run, as the steps it takes; the check takes the same steps, and
// differs from the run only in its flags (CheckReport) and in the end:
// it says each file's plan where the run writes them.
class OneRun {
 public:
  OneRun(Console& console, HostPaths& paths, BoardFolder board, RunMode mode,
         const FigureFiles& figure_files)
      : console_(console),
        paths_(paths),
        board_(std::move(board)),
        walker_(board_.trust, &folders_),
        report_(console, mode),
        outputs_(console, walker_, report_.on(), figure_files) {}

  bool check() const { return report_.on(); }
  const std::string& written() const { return written_; }
  const std::string& figures() const { return figures_; }

  // The banner, then CONFIG.BBS, TVX.CFG and USER.LST.
  void ReadBoard() {
    console_.SetTextColor(15);
    console_.WriteLine(kBanner);
    if (check()) {
      const uid_t self = Sys().geteuid();
      report_.Say("Runs as", AccountName(self) + " (uid " + std::to_string(self) + ")" +
                                 (board_.trust == Trust::kRootOnly
                                      ? ", trusting only root's folders, links and files"
                                      : ""));
    }
    // The board's folder, held for the walks to come: the data and screen
    // folders are often below it.
    if (board_.asked.starts_with("/") && !board_.through_link) {
      board_.folder = folders_.Keep(std::move(board_.folder), board_.asked, board_.shown,
                                    board_.other_case, board_.trust);
    }
    dirs_ = LoadHostConfig(console_, paths_, board_, walker_, report_.access());
    report_.Found("CONFIG.BBS", dirs_.ConfigShown, dirs_.ConfigOtherCase,
                  paths_.bbs_dir().empty() ? "BBSDIR unset: the current folder" : "from BBSDIR");
    board_.folder.Reset();
    paths_.LearnHostFolders({dirs_.DataDir, dirs_.ScreenDir});
    if (const std::string drives = paths_.Drives(); !drives.empty()) report_.Say("Drives", drives);
    config_ = LoadConfig(console_, walker_, report_);
    user_list_ = OpenUserList(console_, paths_, walker_, dirs_, report_);
  }

  // The screen and the template, walked; the screen may be none of the
  // inputs.
  void WalkScreen() {
    // A screen folder on a drive nothing maps is a folder that is not there.
    const std::optional<std::string> screen_path =
        paths_.Resolve(dirs_.ScreenDir, config_.record.OutputName.view());
    screen_how_ = paths_.last_how();
    const std::optional<std::string> template_path =
        paths_.Resolve(dirs_.ScreenDir, config_.record.TemplateName.view());
    template_how_ = paths_.last_how();
    if (!screen_path || !template_path) {
      Fail(ExitStatus::kPathNotFound, JoinPath(dirs_.ScreenDir, config_.record.OutputName.view()),
           "its drive is not mapped", {paths_.MapDriveCure()});
    }
    found_ =
        WalkScreenFiles(walker_, *screen_path, *template_path, ReplacementFile::OpenFlags(check()));
    // The files the run reads: the screen may be none of them, and the
    // clean-up of left-over temporary files beside it must never take one.
    if (found_.source.exists) {
      inputs_.push_back({"the template", {found_.source.st.st_dev, found_.source.st.st_ino}});
    }
    inputs_.push_back({"USER.LST", user_list_.identity()});
    inputs_.push_back({"CONFIG.BBS", dirs_.ConfigIdentity});
    inputs_.push_back({"TVX.CFG", config_.identity});
    CheckNotAnInput(console_, found_.screen, config_.record.OutputName.view(), inputs_);
    if (found_.screen.exists) {
      inputs_.push_back({"the screen", {found_.screen.st.st_dev, found_.screen.st.st_ino}});
    }
  }

  // One run at a time on a board: the screen's folder locked, within the
  // bound, from before the census to after the last output, so that a
  // second run waits and then counts again, or ends with 5 having written
  // nothing. The check asks for it as the run would, and lets it go.
  void LockBoard() {
    const Walked& screen = found_.screen;
    if (!screen.folder.valid() || screen.folder_missing != 0) return;  // refused when opened
    const std::string folder = FolderOf(screen.shown).empty() ? "." : FolderOf(screen.shown);
    board_lock_ = Descriptor(RetryInterrupted([&] {
      return Sys().openat(screen.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    }));
    if (!board_lock_.valid()) {
      // A folder this account may enter but not list: no lock to take.
      if (errno == EACCES) return;
      FailErrno(errno, folder.c_str());
    }
    LockWithinBound(board_lock_.get(), folder);
    if (check()) board_lock_.Reset();
  }

  // The files beside the screen, walked and checked now, before anything
  // is written: none may be an input or the screen, nor each other.
  void WalkOutputs() {
    outputs_.Walk(inputs_, found_.screen);
    screen_name_ = found_.screen.name;
    for (const Input& input : inputs_) in_use_.push_back(input.identity);
  }

  // The screen's replacement (a plan for the check) and the template, open.
  void OpenScreen() {
    report_.Say("Screen folder", "\"" + dirs_.ScreenDir + "\" in CONFIG.BBS");
    if (check()) {
      const Walked& s = found_.screen;
      report_.Found("Screen",
                    s.folder_missing != 0 ? s.shown + " (its folder is missing)" : s.shown,
                    s.other_case, screen_how_);
      report_.Found("Template", found_.source.shown, found_.source.other_case, template_how_);
    }
    // A missing screen folder or template: what to set, and where.
    WithCure(
        [&] {
          if (check()) {
            screen_.emplace(ReplacementFile::PlanOnly{}, std::move(found_.screen));
          } else {
            screen_.emplace(std::move(found_.screen), in_use_);
          }
          source_ = File::OpenReadOnly(found_.source);
        },
        [&](int status) {
          return ScreenFolderCure(paths_, dirs_, config_.record.TemplateName.view(), status);
        });
  }

  // The census, and the outputs made from it at the run's time (the
  // zone's file is read for it only when one is asked for).
  void CountUsers() {
    census_ = tvx::CountUsers(user_list_, config_.record.AreaCode.view(), {},
                              outputs_.Wants(OutputId::kJson) ? &codes_ : nullptr);
    user_list_.Close();
    material_.census = &census_;
    material_.codes = &codes_;
    material_.area_code = config_.record.AreaCode.view();
    material_.screen_name = screen_name_;
    if (outputs_.Wants(OutputSource::kFigures)) material_.time = IsoTime(std::time(nullptr));
    outputs_.Make(OutputSource::kFigures, material_);
    outputs_.Make(OutputSource::kHistory, material_);
  }

  // tvx --check: each file's plan, asked as the run would ask it; the
  // screen's size and cells from a pass of the template that writes
  // nothing.
  void SayPlans() {
    const ScreenSink shape = SizingPass();
    source_.Close();
    if (cells_) {
      material_.cells = &cells_->cells();
      outputs_.Make(OutputSource::kCells, material_);
    }
    screen_->AskRoom(shape.bytes);
    screen_->AskLock();
    report_.Say("Would be", screen_->plan());
    outputs_.SayPlans(report_);
    report_.Say("Census", Figures(census_));
    report_.Say("Checked", "nothing was created, removed or changed");
  }

  // Every lock the commit needs, taken before the screen is begun: the
  // outputs' rewritten in place, the history's, the screen's in place.
  void TakeLocks() {
    outputs_.Lock(in_use_);
    screen_->Lock();
    outputs_.Prepare(OutputSource::kFigures);
    outputs_.Prepare(OutputSource::kHistory);
  }

  // The screen, written and put in place (the commit point), with every
  // output readied before it: the views drawn from the cells of the bytes
  // written to the screen, in the same pass.
  void WriteScreen() {
    if (screen_->in_place()) {
      WriteScreenInPlace();
    } else {
      screen_->Begin();
      const PcScreen written = WriteScreenBytes();
      screen_->Sync();
      MakeViews(written);
      screen_->Commit();
    }
    written_ = screen_->shown();
    figures_ = Figures(census_);
  }

  // The outputs after the screen, each put in place.
  void PutOutputsInPlace() { outputs_.Commit(written_); }

 private:
  // In place the screen's first byte written is its commit point: its
  // size and cells come from a pass before it, and the views are readied
  // from them; the pass that writes it feeds its cells too, and should the
  // template have changed in between, the views are left as they were.
  void WriteScreenInPlace() {
    const ScreenSink shape = SizingPass();
    screen_->AskRoom(shape.bytes);
    if (cells_) MakeViews(*cells_);
    const std::optional<PcScreen> before = std::move(cells_);
    source_.Seek(0);
    screen_->Begin();
    const PcScreen written = WriteScreenBytes();
    screen_->Commit();
    if (before && before->cells() != written.cells()) {
      outputs_.Withdraw(OutputSource::kCells,
                        "the template changed while the screen was written in place: the page "
                        "and the picture are as they were; run tvx again");
    }
  }

  // A pass of the template that writes nothing: the screen's size, and its
  // cells (cells_) when a view is drawn.
  ScreenSink SizingPass() {
    if (outputs_.Wants(OutputSource::kCells)) cells_.emplace();
    ScreenSink shape{nullptr, cells_ ? &*cells_ : nullptr, 0};
    TemplateExpander sizing(ValuesOf(census_));
    ExpandTemplate(source_, shape, sizing);
    return shape;
  }

  // The template expanded into the screen's file; its cells fed as it is
  // written, when a view is drawn. The template is closed after it: after
  // the screen's commit, nothing may fail.
  PcScreen WriteScreenBytes() {
    PcScreen cells;
    TemplateExpander expander(ValuesOf(census_));
    BufferedWriter out(screen_->file());
    ScreenSink sink{&out, outputs_.Wants(OutputSource::kCells) ? &cells : nullptr, 0};
    ExpandTemplate(source_, sink, expander);
    out.Flush();
    source_.Close();
    return cells;
  }

  // The page and the picture, from the cells of the new screen, readied.
  void MakeViews(const PcScreen& cells) {
    if (!outputs_.Wants(OutputSource::kCells)) return;
    material_.cells = &cells.cells();
    outputs_.Make(OutputSource::kCells, material_);
    outputs_.Prepare(OutputSource::kCells);
    material_.cells = nullptr;
  }

  // The folders the run's walks open, held for the run: declared first,
  // closed last, after every file opened from them.
  WalkCache folders_;
  Descriptor board_lock_;  // the screen folder's, for the whole run
  Console& console_;
  HostPaths& paths_;
  BoardFolder board_;
  const Walker walker_;
  CheckReport report_;
  HostDirectories dirs_;
  LoadedConfig config_;
  File user_list_;
  std::string screen_how_, template_how_;
  ScreenFiles found_;
  std::vector<Input> inputs_;
  std::vector<File::Identity> in_use_;
  std::string screen_name_;
  RunOutputs outputs_;
  std::optional<ReplacementFile> screen_;
  File source_;
  AreaCodeCounts codes_;  // kept only for the JSON
  Census census_;
  OutputMaterial material_;
  std::optional<PcScreen> cells_;
  std::string written_;  // the screen, and the census, for the last line
  std::string figures_;
};

}  // namespace

void StatisticsRun(Console& console, std::string_view bbs_dir) {
  HostPaths paths(bbs_dir);
  StatisticsRun(console, paths, OpenBoardFolder(paths.BbsFolder()));
}

void StatisticsRun(Console& console, HostPaths& paths, BoardFolder board, RunMode mode,
                   const FigureFiles& figure_files) {
  std::string written, figures;
  {
    // In a block: every descriptor of the run is closed before its last
    // lines, so that a break is acted on at them.
    OneRun run(console, paths, std::move(board), mode, figure_files);
    run.ReadBoard();
    run.WalkScreen();
    run.LockBoard();
    run.WalkOutputs();
    run.OpenScreen();
    run.CountUsers();
    if (run.check()) {
      run.SayPlans();
      return;
    }
    run.TakeLocks();
    run.WriteScreen();
    run.PutOutputsInPlace();
    written = run.written();
    figures = run.figures();
  }
  console.WriteLine("Done...");
  console.WriteLine("");
  // For a log: what was written, and the figures (held back under -q).
  Diagnose("wrote " + written + ": " + figures);
}

}  // namespace tvx
