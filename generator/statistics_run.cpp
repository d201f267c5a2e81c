#include "generator/statistics_run.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "config/config_record.h"
#include "generator/census.h"
#include "generator/check_report.h"
#include "generator/figures.h"
#include "generator/format_percent.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "generator/load_host_config.h"
#include "generator/open_input.h"
#include "generator/run_outputs.h"
#include "generator/template_codes.h"
#include "generator/template_expander.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/dos/dos_path.h"
#include "runtime/failure/failure.h"
#include "runtime/files/appended_line.h"
#include "runtime/files/buffered_writer.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/files/replacement_file.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"
#include "runtime/process/environment.h"

namespace tvx {
namespace {

struct LoadedConfig {
  ConfigRecord record;
  File::Identity identity;
};

LoadedConfig LoadConfig(Console& console, const Walker& walker, CheckReport& report) {
  InputFile input{
      walker.OpenFile(AT_FDCWD, "", kConfigFileName, File::OpenFlags(report.access())),
      "TVX.CFG not found.  Make sure this file is in the current dir.",
      "",
      kConfigFileName,
      &walker,
      [] {
        // Under the board's unit, the folder is its settings'.
        if (const char* unit = std::getenv(kInvocationIdVariable);
            unit != nullptr && *unit != '\0') {
          return std::string("to mend: set TVX_FOLDER in " TVX_CONF_DIR
                             "/NAME.conf, the settings of tvx@NAME, to the folder "
                             "that holds TVX.CFG");
        }
        return std::string("to mend: run tvx in the folder that holds TVX.CFG (cd there first)");
      },
      report.access()};
  File file = OpenInputOrStop(console, input);
  const ConfigRecord record = ReadConfig(file);
  console.WriteLine("Processing areacode: ", record.AreaCode.view());
  report.Found("TVX.CFG", input.walked->shown, input.walked->other_case, "in the current folder");
  report.Say("Settings", "OutputName " + std::string(record.OutputName.view()) + ", TemplateName " +
                             std::string(record.TemplateName.view()) + ", AreaCode " +
                             std::string(record.AreaCode.view()));
  const File::Identity identity = file.identity();
  file.Close();
  return {record, identity};
}

// The walk to path, opened with flags, or nullopt on a drive that nothing maps.
std::optional<Walked> OpenAt(const Walker& walker, const std::optional<std::string>& path,
                             int flags) {
  if (!path) return std::nullopt;
  return walker.OpenFile(AT_FDCWD, "", *path, flags);
}

File OpenUserList(Console& console, HostPaths& paths, const Walker& walker,
                  const HostDirectories& dirs, CheckReport& report) {
  const std::optional<std::string> path = paths.Resolve(dirs.DataDir, "USER.LST");
  InputFile input{OpenAt(walker, path, File::OpenFlags(report.access())),
                  "USER.LST is not found.  Make sure DATA dir is correct in Obv/2 config.",
                  dirs.DataDir,
                  "USER.LST",
                  nullptr,
                  [&]() -> std::string {
                    if (!path) return paths.MapDriveCure();
                    if (const auto fixed = paths.WithClosingSeparator(dirs.DataDir, "USER.LST")) {
                      return "to mend: the data folder in CONFIG.BBS lacks its closing " +
                             std::string(IsDosPath(*fixed) ? "backslash" : "slash") +
                             ": set it to " + *fixed + " in the board's configuration";
                    }
                    return std::string(
                        "to mend: set the data folder in the board's configuration to "
                        "the folder that holds USER.LST");
                  },
                  report.access()};
  const std::string how = paths.last_how();
  File file = OpenInputOrStop(console, input);
  report.Say("Data folder", "\"" + dirs.DataDir + "\" in CONFIG.BBS");
  report.Found("USER.LST", input.walked->shown, input.walked->other_case, how);
  return file;
}

// A file the run reads: what the refusal calls it, and which file it is.
struct Input {
  const char* what;
  File::Identity identity;
};

// The screen may be none of the files the run reads: writing it would
// replace that file. Compared by device and inode, so links count. An
// empty name, or a folder at the name, is no file to write.
void CheckScreen(Console& console, const Walked& screen, std::string_view output_name,
                 const std::vector<Input>& inputs) {
  if (output_name.empty())
    Fail(ExitStatus::kAccessDenied, screen.shown,
         "OutputName is empty: that names the screen folder itself");
  if (!screen.exists) return;
  if (S_ISDIR(screen.st.st_mode)) Fail(ExitStatus::kAccessDenied, screen.shown, "is a folder");
  const File::Identity target{screen.st.st_dev, screen.st.st_ino};
  auto refuse = [&](const char* what) {
    console.WriteLine(EscapeControls(screen.shown) + " is " + what + " itself.  Nothing written.");
    throw Stop(ExitStatus::kStopped);
  };
  for (const auto& [what, identity] : inputs) {
    if (identity == target) refuse(what);
  }
}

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

// The last line after a missing screen folder (3) or template (2): the
// screen folder's closing separator, when that is what is missing; else
// the setting that names the missing one.
std::string ScreenFolderCure(HostPaths& paths, const HostDirectories& dirs,
                             std::string_view template_name, int status) {
  if (const auto fixed = paths.WithClosingSeparator(dirs.ScreenDir, template_name)) {
    return "to mend: the screen folder in CONFIG.BBS lacks its closing " +
           std::string(IsDosPath(*fixed) ? "backslash" : "slash") + ": set it to " + *fixed +
           " in the board's configuration";
  }
  if (status == Code(ExitStatus::kPathNotFound)) {
    return "to mend: set the screen folder in the board's configuration to a folder that exists";
  }
  return "to mend: put the template in the screen folder, or set TemplateName with tvxcfg to "
         "the name it has there";
}

// step, with cure's line last after a failure of status 2 or 3.
template <typename Step, typename Cure>
void WithCure(Step step, Cure cure) {
  try {
    step();
  } catch (Failure& failure) {
    const int n = failure.number();
    if (n == Code(ExitStatus::kFileNotFound) || n == Code(ExitStatus::kPathNotFound)) {
      if (const std::string line = cure(n); !line.empty()) failure.Note(line);
    }
    throw;
  }
}

// The new screen as a pass of the template makes it, writing nothing: its
// size, and its cells as a caller's PC shows them when a view is drawn.
struct ScreenShape {
  uint64_t bytes = 0;
  PcScreen* cells = nullptr;
  void Put(uint8_t byte) {
    ++bytes;
    if (cells != nullptr) cells->Feed(byte);
  }
  void Put(std::string_view text) {
    bytes += text.size();
    if (cells != nullptr) {
      cells->Feed(text);
    }
  }
};

template <typename Sink>
void ExpandTemplate(File& source, Sink& out, TemplateExpander& expander) {
  std::array<uint8_t, 64 * 1024> buffer;
  for (;;) {
    const size_t n = source.ReadUpTo(buffer.data(), buffer.size());
    if (!expander.Feed({buffer.data(), n}, out) || n < buffer.size()) break;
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
        figure_files_(figure_files),
        walker_(board_.trust, &folders_),
        report_(console, mode) {}

  bool check() const { return report_.on(); }
  const std::string& written() const { return written_; }
  const std::string& figures() const { return figures_; }

  // The banner, then CONFIG.BBS, TVX.CFG and USER.LST.
  void ReadBoard() {
    console_.SetTextColor(15);
    console_.WriteLine("Tolvane v1.50 by Darvik of <Zelk>");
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
    CheckScreen(console_, found_.screen, config_.record.OutputName.view(), inputs_);
    if (found_.screen.exists) {
      inputs_.push_back({"the screen", {found_.screen.st.st_dev, found_.screen.st.st_ino}});
    }
  }

  // The files for the web site, walked and checked now, before anything
  // is written: none may be an input or the screen, nor each other.
  void WalkOutputs() {
    const int replaced = ReplacementFile::OpenFlags(check());
    Walk(json_, figure_files_.json, replaced);
    Walk(history_, figure_files_.history, check() ? kPlanFlags : kAppendFlags);
    Walk(page_, figure_files_.page, replaced);
    Walk(picture_, figure_files_.picture, replaced);
    CheckNewNames(console_, found_.screen, {&json_, &history_, &page_, &picture_});
    if (picture_.walked) {
      // The library that draws it, before anything is written.
      if (std::string why; !CanMakePictures(why)) {
        Fail(ExitStatus::kFileNotFound, "TVX_PICTURE", why);
      }
    }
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

  // The census, and everything the run will write, made now: the screen's
  // size and cells from a pass of the template, the figures at the run's
  // time (the zone's file is read for it only when asked for), the page
  // and the picture from the cells.
  void MakeContents() {
    census_ = CountUsers(user_list_, config_.record.AreaCode.view(), {},
                         json_.walked ? &codes_ : nullptr);
    user_list_.Close();
    if (page_.walked || picture_.walked) cells_.emplace();
    ScreenShape shape{0, cells_ ? &*cells_ : nullptr};
    {
      TemplateExpander sizing(ValuesOf(census_));
      ExpandTemplate(source_, shape, sizing);
    }
    const std::string now =
        json_.walked || history_.walked ? IsoTime(std::time(nullptr)) : std::string();
    if (json_.walked) {
      json_.bytes = FiguresJson(census_, codes_, config_.record.AreaCode.view(), now);
    }
    if (page_.walked) page_.bytes = HtmlPage(cells_->cells(), screen_name_);
    if (picture_.walked) {
      std::string why;
      picture_.bytes = PicturePng(cells_->cells(), why);
      if (picture_.bytes.empty()) Fail(ExitStatus::kFileNotFound, "TVX_PICTURE", why);
    }
    history_line_ = HistoryLine(census_, now);
    screen_->AskRoom(shape.bytes);
  }

  // tvx --check: each file's plan, asked as the run would ask it.
  void SayPlans() {
    source_.Close();
    screen_->AskLock();
    report_.Say("Would be", screen_->plan());
    for (Output* output : Replaced()) {
      if (!output->walked) continue;
      const std::string shown = output->walked->shown;
      ReplacementFile plan(ReplacementFile::PlanOnly{}, std::move(*output->walked),
                           std::string(output->noun));
      plan.AskRoom(output->bytes.size());
      plan.AskLock();
      report_.Say(output->what, shown + ": " + plan.plan());
    }
    if (history_.walked) {
      report_.Say("History", history_.walked->shown + ": " +
                                 PlanAppend(*history_.walked, kHistoryHeader, history_line_));
    }
    report_.Say("Census", Figures(census_));
    report_.Say("Checked", "nothing was created, removed or changed");
  }

  // Every file besides the screen judged, and each new one written whole
  // beside the file it replaces, before the screen is begun: a failure
  // until the screen's commit leaves every file as it was.
  void PrepareOutputs() {
    for (Output* output : Replaced()) {
      if (!output->walked) continue;
      output->file.emplace(std::move(*output->walked), in_use_, std::string(output->noun));
      if (output->file->in_place()) {
        PadForInPlace(*output, output == &picture_);
        continue;
      }
      output->file->Begin();
      output->file->file().WriteAll(output->bytes.data(), output->bytes.size());
      output->file->Sync();
    }
    if (history_.walked) CheckAppend(*history_.walked, kHistoryHeader, history_line_);
  }

  // The screen, written and put in place: the commit point.
  void WriteScreen() {
    TemplateExpander expander(ValuesOf(census_));
    source_.Seek(0);
    screen_->Begin();
    BufferedWriter out(screen_->file());
    ExpandTemplate(source_, out, expander);
    out.Flush();
    // Closed before the screen is put in place: after that, nothing may fail.
    source_.Close();
    screen_->Commit();
    written_ = screen_->shown();
    figures_ = Figures(census_);
  }

  // The files after the screen: renamed into place, or rewritten in place;
  // the history's line. What can still fail (an I/O error) says so.
  void PutOutputsInPlace() {
    try {
      for (Output* output : Replaced()) {
        if (!output->file) continue;
        if (output->file->in_place()) {
          output->file->Begin();
          output->file->file().WriteAll(output->bytes.data(), output->bytes.size());
          output->file->file().Seek(output->length);  // the blanks are cut at the commit
        }
        output->file->Commit();
      }
      if (history_.walked) AppendLine(*history_.walked, kHistoryHeader, history_line_);
    } catch (Failure& failure) {
      failure.Note("the new screen " + written_ +
                   " is in place; this file, written after it, is not");
      throw;
    }
  }

 private:
  // The files replaced whole, as the screen is: a new one is a member
  // below, its walk (WalkOutputs), its bytes (MakeContents) and its place
  // here.
  std::array<Output*, 3> Replaced() { return {&json_, &page_, &picture_}; }

  // Rewritten whole after the screen, in one write; the JSON and the page
  // padded to the old length with blanks, which both may end with, so that
  // a reader before the cut to the new length sees no old tail. A PNG's
  // reader stops at its end.
  static void PadForInPlace(Output& output, bool picture) {
    output.length = output.bytes.size();
    if (!picture && output.bytes.size() < output.file->old_size()) {
      output.bytes.resize(output.file->old_size(), ' ');
    }
    output.file->AskRoom(output.bytes.size());
  }

  // Each walked and checked in turn: none may be a file already named.
  void Walk(Output& output, const std::optional<std::string>& path, int flags) {
    if (!path) return;
    output.walked = walker_.OpenFile(AT_FDCWD, "", *path, flags);
    CheckScreen(console_, *output.walked, *path, inputs_);
    if (output.walked->exists) {
      inputs_.push_back({output.role, {output.walked->st.st_dev, output.walked->st.st_ino}});
    }
  }

  // The folders the run's walks open, held for the run: declared first,
  // closed last, after every file opened from them.
  WalkCache folders_;
  Console& console_;
  HostPaths& paths_;
  BoardFolder board_;
  const FigureFiles& figure_files_;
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
  Output json_{"TVX_JSON's file", "JSON", "JSON file", {}, {}, 0, {}};
  Output history_{"TVX_HISTORY's file", "History", "history", {}, {}, 0, {}};
  Output page_{"TVX_PAGE's file", "Page", "page", {}, {}, 0, {}};
  Output picture_{"TVX_PICTURE's file", "Picture", "picture", {}, {}, 0, {}};
  std::optional<ReplacementFile> screen_;
  File source_;
  AreaCodeCounts codes_;  // kept only for the JSON
  Census census_;
  std::optional<PcScreen> cells_;
  std::string history_line_;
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
    run.WalkOutputs();
    run.OpenScreen();
    run.MakeContents();
    if (run.check()) {
      run.SayPlans();
      return;
    }
    run.PrepareOutputs();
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
