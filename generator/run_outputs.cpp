#include "generator/run_outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "runtime/accounts/access_messages.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/appended_line.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"

namespace tvx {
namespace {

// The blanks of a rewrite in place go in pieces of this size, after the
// new bytes and the first piece in one write: memory stays flat whatever
// the old length, and a file padded by less than a piece goes from old to
// new in one write.
constexpr size_t kBlankPiece = 64 * 1024;

// No two new files may be one: those not there yet are compared by the
// folder their walks ended in (its device and inode) and the name in it,
// so that two spellings of one folder are one.
struct NewName {
  std::string role;
  std::string name;
  File::Identity folder;
};

void CheckNewName(Console& console, std::vector<NewName>& names, const std::string& role,
                  const Walked& walked) {
  struct stat st {};
  if (walked.exists || !walked.folder.valid() || RetryInterrupted([&] {
                                                   return Sys().fstatat(walked.folder.get(), "",
                                                                        &st, AT_EMPTY_PATH);
                                                 }) != 0) {
    return;  // there, or a missing folder: the file's own checks refuse it
  }
  const File::Identity folder{st.st_dev, st.st_ino};
  for (const NewName& other : names) {
    if (other.folder == folder && other.name == walked.name) {
      console.WriteLine(EscapeControls(walked.shown) + " is " + other.role +
                        " itself.  Nothing written.");
      throw Stop(ExitStatus::kStopped);
    }
  }
  names.push_back({role, walked.name, folder});
}

}  // namespace

void CheckNotAnInput(Console& console, const Walked& target, std::string_view name,
                     const std::vector<Input>& inputs) {
  if (name.empty())
    Fail(ExitStatus::kAccessDenied, target.shown,
         "OutputName is empty: that names the screen folder itself");
  if (!target.exists) return;
  if (S_ISDIR(target.st.st_mode)) Fail(ExitStatus::kAccessDenied, target.shown, "is a folder");
  const File::Identity identity{target.st.st_dev, target.st.st_ino};
  for (const auto& [what, other] : inputs) {
    if (other == identity) {
      console.WriteLine(EscapeControls(target.shown) + " is " + what +
                        " itself.  Nothing written.");
      throw Stop(ExitStatus::kStopped);
    }
  }
}

namespace {

// The folder a file's walk ended in, for a cure: absolute, without its
// closing slash, so that a name can follow it.
std::string FolderPath(const Walked& walked) {
  std::string folder = AbsoluteFolderOf(walked.shown);
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

// How far a replacement's bytes reach: the new ones, or in place with
// blanks, the old length when that is longer.
uint64_t Reach(const OutputRow& row, uint64_t length, const ReplacementFile& file) {
  if (!row.blanks_in_place || !file.in_place()) return length;
  return std::max<uint64_t>(length, file.old_size());
}

// install's flags that give a file or folder to uid: its account, and
// its group where the account files say it.
std::string OwnerFlags(uid_t uid) {
  std::string flags = "-o " + AccountName(uid);
  if (const std::optional<Account> account = AccountFromFiles(uid)) {
    flags += " -g " + GroupName(account->group);
  }
  return flags;
}

}  // namespace

// What an output's folder must be, with a cure that gives no account more
// than the run needs: a folder that is there (made for the run's account),
// no folder at the name itself, and a new file's folder one this account
// may write; else the file made once, and given to the account, beside
// whatever else the folder holds.
void RunOutputs::CheckFolder(const OutputRow& row, const Walked& walked) const {
  const uid_t uid = Sys().geteuid();
  const std::string self = AccountName(uid);
  const std::string owner = OwnerFlags(uid);
  if (walked.folder_missing != 0) {
    Fail(ExitStatus::kPathNotFound, walked.shown, ErrorText(walked.folder_missing),
         {CureText<Cure::kMakeOutputFolder>(owner, ShellWord(FolderPath(walked)))});
  }
  if (walked.exists && S_ISDIR(walked.st.st_mode)) {
    Fail(ExitStatus::kAccessDenied, walked.shown, "is a folder",
         {CureText<Cure::kNameOutputFile>(row.variable,
                                          Absolute(walked.shown) + "/" + row.example)});
  }
  if (walked.exists || !walked.folder.valid()) return;
  if (RetryInterrupted([&] {
        return Sys().faccessat(walked.folder.get(), ".", W_OK | X_OK, AT_EACCESS);
      }) == 0 ||
      errno != EACCES) {
    return;  // writable, or a failure the file's own checks report
  }
  Fail(ExitStatus::kAccessDenied, walked.shown,
       "a new file is made in its folder, which " + self + " may not write",
       {CureText<Cure::kMakeOutputFileOnce>(self, owner, ShellWord(Absolute(walked.shown)),
                                            ShellWord(FolderPath(walked) + "/bbs"))});
}

RunOutputs::RunOutputs(Console& console, const Walker& walker, bool plan_only,
                       const FigureFiles& files)
    : console_(console), walker_(walker), plan_only_(plan_only), files_(files) {
  for (const OutputRow& row : kOutputs) slot(row.id).row = &row;
}

bool RunOutputs::Wants(OutputSource source) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const Slot& s) { return s.row->source == source && Wants(s.row->id); });
}

void RunOutputs::Walk(std::vector<Input>& inputs, const Walked& screen) {
  std::vector<NewName> names;
  CheckNewName(console_, names, "the screen", screen);
  for (Slot& s : slots_) {
    const std::optional<std::string>& path = files_[s.row->id];
    if (!path) continue;
    const int flags = s.row->way == OutputWay::kAppended ? (plan_only_ ? kPlanFlags : kAppendFlags)
                                                         : ReplacementFile::OpenFlags(plan_only_);
    s.walked = walker_.OpenFile(AT_FDCWD, "", *path, flags);
    s.shown = s.walked->shown;
    CheckFolder(*s.row, *s.walked);
    CheckNotAnInput(console_, *s.walked, *path, inputs);
    if (s.walked->exists) {
      inputs.push_back({s.row->role(), {s.walked->st.st_dev, s.walked->st.st_ino}});
    }
    CheckNewName(console_, names, s.row->role(), *s.walked);
  }
  // What makes each, before anything is written.
  for (const Slot& s : slots_) {
    std::string why;
    int err = 0;
    if (s.walked && s.row->available != nullptr && !s.row->available(why, err)) {
      Fail(err == ENOENT || err == 0 ? Code(ExitStatus::kFileNotFound) : ErrorNumber(err),
           s.row->variable, why);
    }
  }
}

void RunOutputs::Make(OutputSource source, const OutputMaterial& material) {
  OutputMaterial m = material;
  if (source == OutputSource::kHistory && Wants(source)) {
    // This run's own line, made with the figures, is the last point.
    const Slot& history = slot(OutputId::kHistory);
    std::string_view line = history.bytes;
    if (line.ends_with('\n')) line.remove_suffix(1);
    const std::optional<HistoryPoint> now = ParseHistoryLine(line);
    if (!now) throw std::logic_error("the run's own history line does not parse: " + history.bytes);
    m.now = *now;
    m.end = now->time;
    m.offset = now->offset;
    // One pass over the history for every chart, each in its parts.
    std::vector<size_t> parts;
    for (const Slot& s : slots_) {
      if (s.row->source == source && Wants(s.row->id)) parts.push_back(s.row->parts);
    }
    const std::vector<ChartPoints> charts = HistoryPoints(*now, parts);
    m.history_points = [parts, charts](size_t n) {
      return charts[static_cast<size_t>(std::find(parts.begin(), parts.end(), n) - parts.begin())];
    };
  }
  for (Slot& s : slots_) {
    if (s.row->source == source && Wants(s.row->id)) s.bytes = s.row->make(m);
  }
}

// The history as the walk found it, streamed from its start up to the size
// it had then (a file that grows meanwhile is read as it was), and this
// run's line after it.
std::vector<ChartPoints> RunOutputs::HistoryPoints(const HistoryPoint& now,
                                                   const std::vector<size_t>& parts) {
  const Slot& history = slot(OutputId::kHistory);
  const bool readable = history.walked && history.walked->exists && history.walked->file.valid();
  const int fd = readable ? history.walked->file.get() : -1;
  uint64_t left = readable ? static_cast<uint64_t>(history.walked->st.st_size) : 0;
  if (readable && RetryInterrupted([&] { return Sys().lseek(fd, 0, SEEK_SET); }) < 0) {
    FailErrno(errno, history.shown.c_str());
  }
  const std::vector<ChartPoints> points = ReadChartPoints(
      [&](char* buffer, size_t size) -> size_t {
        if (left == 0) return 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, size));
        const ssize_t got = RetryInterrupted([&] { return Sys().read(fd, buffer, want); });
        if (got < 0) FailErrno(errno, history.shown.c_str());
        left = got == 0 ? 0 : left - static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
      },
      now, parts, now.time);
  const int bad = points.empty() ? 0 : points.front().bad;
  if (bad > 0) {
    Diagnose("warning: " + history.shown + ": " + std::to_string(bad) +
             (bad == 1 ? " line is" : " lines are") +
             " not the history's own (edited by hand, or cut) and passed over in the charts");
  }
  return points;
}

void RunOutputs::SayPlans(CheckReport& report) {
  for (Slot& s : slots_) {
    if (!s.walked) continue;
    if (s.row->way == OutputWay::kAppended) {
      report.Say(s.row->what, s.shown + ": " + PlanAppend(*s.walked, s.row->header, s.bytes));
      continue;
    }
    ReplacementFile plan(ReplacementFile::PlanOnly{}, std::move(*s.walked),
                         std::string(s.row->noun));
    s.walked.reset();
    plan.AskRoom(s.bytes.size(), Reach(*s.row, s.bytes.size(), plan));
    plan.AskLock();
    report.Say(s.row->what, s.shown + ": " + plan.plan());
  }
}

void RunOutputs::Lock(const std::vector<File::Identity>& in_use) {
  for (Slot& s : slots_) {
    if (!s.walked) continue;
    if (s.row->way == OutputWay::kAppended) {
      LockForAppend(*s.walked);
      continue;
    }
    s.file.emplace(std::move(*s.walked), in_use, std::string(s.row->noun));
    s.walked.reset();
    s.file->Lock();
  }
}

void RunOutputs::Prepare(OutputSource source) {
  for (Slot& s : slots_) {
    if (s.row->source != source || !Wants(s.row->id)) continue;
    if (s.row->way == OutputWay::kAppended) {
      CheckAppend(*s.walked, s.row->header, s.bytes);
      continue;
    }
    if (s.file->in_place()) {
      s.file->AskRoom(s.bytes.size(), Reach(*s.row, s.bytes.size(), *s.file));
      continue;
    }
    s.file->Begin();
    s.file->file().WriteAll(s.bytes.data(), s.bytes.size());
    s.file->Sync();
  }
}

void RunOutputs::Withdraw(OutputSource source, const std::string& reason) {
  for (Slot& s : slots_) {
    if (s.row->source != source || !Wants(s.row->id)) continue;
    s.withdrawn = true;
    s.file.reset();  // its new file, if any, removed
    s.walked.reset();
    withdrawn_reason_ = reason;
  }
}

// Written over the old bytes: the new ones and the first blanks in one
// write, the other blanks in pieces, then the cut (ReplacementFile::Commit
// syncs before it and after).
void RunOutputs::RewriteInPlace(Slot& s) {
  ReplacementFile& file = *s.file;
  const uint64_t reach = Reach(*s.row, s.bytes.size(), file);
  file.Begin();
  s.fate = Fate::kInPart;
  const size_t first = static_cast<size_t>(std::min<uint64_t>(reach - s.bytes.size(), kBlankPiece));
  s.bytes.append(first, ' ');
  file.file().WriteAll(s.bytes.data(), s.bytes.size());
  const size_t length = s.bytes.size() - first;
  s.bytes.resize(length);
  if (reach > length + first) {
    const std::string blanks(kBlankPiece, ' ');
    for (uint64_t at = length + first; at < reach;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(reach - at, kBlankPiece));
      file.file().WriteAll(blanks.data(), n);
      at += n;
    }
  }
  file.file().Seek(length);  // the blanks are cut at the commit
}

void RunOutputs::CommitOne(Slot& s) {
  if (s.row->way == OutputWay::kAppended) {
    AppendLine(*s.walked, s.row->header, s.bytes);
  } else {
    if (s.file->in_place()) RewriteInPlace(s);
    s.file->Commit();
  }
  s.fate = Fate::kNew;
}

void RunOutputs::Commit(const std::string& screen) {
  std::optional<Failure> first;
  for (Slot& s : slots_) {
    if (!Wants(s.row->id) || s.withdrawn) continue;
    try {
      CommitOne(s);
    } catch (const Failure& failure) {
      if (!first) first = failure;
    }
  }
  if (first) {
    first->Note(States(screen));
    throw *first;
  }
  if (!withdrawn_reason_.empty()) {
    Fail(ExitStatus::kGeneralFailure, "", withdrawn_reason_, {States(screen)});
  }
}

std::string RunOutputs::States(const std::string& screen) const {
  std::string line = "the new screen " + screen + " is in place; after it, ";
  bool any = false;
  for (const Slot& s : slots_) {
    if (s.shown.empty()) continue;
    if (any) line += ", ";
    any = true;
    line += s.shown + (s.fate == Fate::kNew      ? " is new"
                       : s.fate == Fate::kInPart ? " may be rewritten in part"
                                                 : " is as it was");
  }
  return line;
}

}  // namespace tvx
