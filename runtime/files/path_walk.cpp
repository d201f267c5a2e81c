#include "runtime/files/path_walk.h"

#include <linux/openat2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "runtime/accounts/access_messages.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/folder_listing.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"

namespace tvx {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows, then ELOOP

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The parts of path, last first, pushed onto pending so that the next one
// is at the back.
void PushParts(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// The parts still pending, as they follow in the path ("/a/b").
std::string Rest(const std::vector<std::string>& pending) {
  std::string rest;
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) rest += "/" + *it;
  return rest;
}

int OpenPath(int folder, const char* name) {
  return RetryInterrupted(
      [&] { return Sys().openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0); });
}

void StatOpened(int fd, struct stat& st, const std::string& shown, CallSite where) {
  if (RetryInterrupted([&] { return Sys().fstat(fd, &st); }) != 0) {
    FailErrno(errno, shown.c_str(), where);
  }
}

std::string FolderShown(const std::string& shown) { return shown.empty() ? "./" : shown; }

// Folders walked in one call, as the walk part by part shows them: no
// empty or "." part, each part with its slash.
std::string ShownFolders(std::string_view folders) {
  std::string out = !folders.empty() && folders[0] == '/' ? "/" : "";
  while (!folders.empty()) {
    const size_t slash = folders.find('/');
    const std::string_view part = folders.substr(0, slash);
    if (!part.empty() && part != ".") {
      out += part;
      out += '/';
    }
    if (slash == std::string_view::npos) break;
    folders.remove_prefix(slash + 1);
  }
  return out;
}

// The names in the folder that equal name but for letter case, in byte
// order. A folder that cannot be listed is raised (no permission: 5),
// rather than guessing which file is meant.
std::vector<std::string> CaseVariants(int folder, const std::string& shown, const std::string& name,
                                      CallSite where) {
  std::vector<std::string> found;
  const int fd = RetryInterrupted(
      [&] { return Sys().openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) FailErrno(errno, FolderShown(shown).c_str(), where);
  const Descriptor listed(fd);  // closed also when a break ends the run
  FolderListing listing(fd);
  for (std::string_view entry; listing.Next(entry);) {
    if (SameIgnoringCase(entry, name)) found.emplace_back(entry);
  }
  if (listing.error() != 0) FailErrno(listing.error(), FolderShown(shown).c_str(), where);
  std::sort(found.begin(), found.end());
  return found;
}

// The name to use, given the spellings present.
std::string Choose(const std::string& name, const std::vector<std::string>& variants) {
  std::string upper = name;
  std::string lower = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  for (const std::string& wanted : {name, upper, lower}) {
    if (std::find(variants.begin(), variants.end(), wanted) != variants.end()) return wanted;
  }
  return variants.front();
}

// Looks up part in folder under another letter case; "" when none.
std::string OtherSpelling(int folder, const std::string& shown, const std::string& part,
                          CallSite where) {
  const std::vector<std::string> variants = CaseVariants(folder, shown, part, where);
  if (variants.empty()) return "";
  const std::string chosen = Choose(part, variants);
  if (variants.size() > 1) {
    Diagnose("warning: " + FolderShown(shown) + ": " + std::to_string(variants.size()) +
             " files named " + part + " but for letter case; using " + chosen);
  }
  return chosen;
}

// attempt() for part; when it answers ENOENT, once more for the name in
// another letter case, if there is one (part becomes that name).
template <typename Attempt>
int EachSpelling(int folder, const std::string& shown, std::string& part, bool& other_case,
                 CallSite where, Attempt attempt) {
  const int err = attempt();
  if (err != ENOENT) return err;
  std::string other = OtherSpelling(folder, shown, part, where);
  if (other.empty()) return err;
  part = std::move(other);
  other_case = true;
  return attempt();
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

Walked Walker::Walk(int from, std::string_view from_shown, std::string_view path,
                    CallSite where) const {
  return Run(from, from_shown, path, Want{Want::kLook}, where);
}

Walked Walker::WalkFolder(int from, std::string_view from_shown, std::string_view path,
                          CallSite where) const {
  return Run(from, from_shown, path, Want{Want::kFolder}, where);
}

Walked Walker::OpenFile(int from, std::string_view from_shown, std::string_view path, int flags,
                        CallSite where) const {
  return Run(from, from_shown, path, Want{Want::kFile, flags}, where);
}

void Walker::Refuse(const std::string& asked, const std::string& shown, const std::string& why,
                    uid_t owner, CallSite where) const {
  const std::string account = owner == 0 ? "the account that owns the board" : AccountName(owner);
  // On a board of root's whose files are its account's, the one command
  // that lets both runs through: the board given to that account, whole.
  std::vector<std::string> cure;
  if (const std::string whole = CureForMixedBoard(owner); !whole.empty()) cure.push_back(whole);
  Fail(ExitStatus::kAccessDenied, asked,
       "unsafe for a run as root: " + shown + " " + why + "; run " + ProgramName() + " as " +
           account,
       std::move(cure), where);
}

void Walker::CheckFolder(const std::string& asked, const std::string& shown, const struct stat& st,
                         CallSite where) const {
  if (trust_ != Trust::kRootOnly) return;
  if (st.st_uid != 0)
    Refuse(asked, shown, "belongs to " + AccountName(st.st_uid), st.st_uid, where);
  if ((st.st_mode & S_ISVTX) != 0) return;
  if ((st.st_mode & S_IWOTH) != 0)
    Refuse(asked, shown, "may be written by every account", 0, where);
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0) {
    Refuse(asked, shown, "may be written by group " + GroupName(st.st_gid), 0, where);
  }
}

void Walker::CheckLink(const std::string& asked, const std::string& shown, const struct stat& st,
                       CallSite where) const {
  if (st.st_uid == 0) return;
  if (trust_ == Trust::kRootOnly) {
    Refuse(asked, shown, "belongs to " + AccountName(st.st_uid), st.st_uid, where);
  }
  const uid_t self = Sys().geteuid();
  if (st.st_uid == self) return;
  Fail(ExitStatus::kAccessDenied, asked,
       shown + " is a link of " + AccountName(st.st_uid) + "'s; a run as " + AccountName(self) +
           " follows only its own links and root's",
       where);
}

void Walker::CheckSteeringFile(const std::string& shown, const struct stat& opened,
                               CallSite where) const {
  if (trust_ != Trust::kRootOnly) return;
  const std::string& asked = shown;
  if (opened.st_uid != 0) {
    Refuse(asked, shown, "belongs to " + AccountName(opened.st_uid), opened.st_uid, where);
  }
  if ((opened.st_mode & S_IWOTH) != 0)
    Refuse(asked, shown, "may be written by every account", 0, where);
  if ((opened.st_mode & S_IWGRP) != 0 && opened.st_gid != 0) {
    Refuse(asked, shown, "may be written by group " + GroupName(opened.st_gid), 0, where);
  }
}

// The folders of path in one openat2 call, when no link is on the way and
// every name is as spelled; an invalid descriptor sends the walk part by
// part, which finds and names any cause.
Descriptor Walker::FastFolder(int from, std::string_view path) const {
  if (trust_ == Trust::kRootOnly || path.empty()) return Descriptor();
  // A kernel without openat2 says so once in a run (ENOSYS): not asked again.
  if (cache_ != nullptr && cache_->no_openat2) return Descriptor();
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const std::string folder(path);
  Descriptor fd(RetryInterrupted([&] { return Sys().openat2(from, folder.c_str(), &how); }));
  if (!fd.valid() && errno == ENOSYS && cache_ != nullptr) cache_->no_openat2 = true;
  return fd;
}

const WalkCache::Entry* WalkCache::Deepest(std::string_view path, Trust trust, size_t& length,
                                           bool& other_case) const {
  const Entry* best = nullptr;
  length = 0;
  for (size_t i = 0; i < count_; ++i) {
    const Entry& e = entries_[i];
    if (trust == Trust::kRootOnly && e.trust != Trust::kRootOnly) continue;
    for (const std::string* key : {&e.shown, &e.asked}) {
      if (key->size() > length && path.starts_with(*key)) {
        best = &e;
        length = key->size();
        // Spelled as found, the path holds no other letter case up to there.
        other_case = key == &e.asked && e.asked != e.shown && e.other_case;
      }
    }
  }
  return best;
}

Descriptor WalkCache::Keep(Descriptor folder, std::string asked, std::string shown, bool other_case,
                           Trust trust) {
  if (count_ == kMaxEntries || !folder.valid() || folder.get() == AT_FDCWD) return folder;
  for (std::string* key : {&asked, &shown}) {
    if (key->empty() || key->back() != '/') *key += '/';
  }
  Entry& e = entries_[count_++];
  e.folder = std::move(folder);
  e.asked = std::move(asked);
  e.shown = std::move(shown);
  e.other_case = other_case;
  e.trust = trust;
  return Descriptor::Borrowed(e.folder.get());
}

bool WalkCache::Holds(int fd, Trust trust) const {
  for (size_t i = 0; i < count_; ++i) {
    const Entry& e = entries_[i];
    if (e.folder.get() == fd && (trust != Trust::kRootOnly || e.trust == Trust::kRootOnly)) {
      return true;
    }
  }
  return false;
}

void WalkCache::Clear() {
  for (size_t i = 0; i < count_; ++i) entries_[i] = Entry();
  count_ = 0;
}

Walked Walker::Run(int from, std::string_view from_shown, std::string_view path, Want want,
                   CallSite where) const {
  const bool folder_mode = want.kind == Want::kFolder;
  // An absolute path from a folder this run already holds, when it can.
  const bool cached_start = cache_ != nullptr && from == AT_FDCWD && !path.empty() &&
                            path[0] == '/' && from_shown.empty();
  const std::string_view folder_part =
      folder_mode ? path : path.substr(0, path.rfind('/') + 1);  // "" without a slash
  if (cached_start) {
    size_t length = 0;
    bool other_case = false;
    if (const WalkCache::Entry* held = cache_->Deepest(folder_part, trust_, length, other_case)) {
      Walked out = Resolve(held->folder.get(), held->shown, path.substr(length), want, where);
      out.other_case = out.other_case || other_case;
      // Kept only a folder reached without a link: its path, as asked and
      // as found, then names it.
      if (out.folder_missing == 0 && !out.through_link && out.folder.valid() &&
          out.folder.get() != held->folder.get()) {
        const std::string shown_folder =
            folder_mode ? out.shown : out.shown.substr(0, out.shown.size() - out.name.size());
        out.folder = cache_->Keep(std::move(out.folder), std::string(folder_part), shown_folder,
                                  out.other_case, trust_);
      }
      return out;
    }
  }
  Walked walked = Resolve(from, from_shown, path, want, where);
  if (cached_start && walked.folder_missing == 0 && !walked.through_link && !folder_part.empty()) {
    const std::string shown_folder =
        folder_mode ? walked.shown
                    : walked.shown.substr(0, walked.shown.size() - walked.name.size());
    walked.folder = cache_->Keep(std::move(walked.folder), std::string(folder_part), shown_folder,
                                 walked.other_case, trust_);
  }
  return walked;
}

// One walk, step by step: where it is (a folder, as a descriptor, and its
// path as found), what is left to walk, and what it has found so far. Each
// step takes one part: ".", "..", a folder on the way, a link, the last
// part looked at or opened.
class Walker::Steps {
 public:
  Steps(const Walker& walker, int from, std::string_view from_shown, std::string_view path,
        Want want, CallSite where)
      : walker_(walker),
        want_(want),
        where_(where),
        asked_(std::string(from_shown) + std::string(path)),
        folder_mode_(want.kind == Want::kFolder),
        ends_in_slash_(!path.empty() && path.back() == '/'),
        cur_(from),
        shown_(from_shown) {
    Start(from, path);
  }

  Walked Run() {
    while (!pending_.empty()) {
      std::string part = std::move(pending_.back());
      pending_.pop_back();
      // A path that ends in a slash ends in a folder, as the kernel takes it.
      const bool last = pending_.empty() && !folder_mode_ && !ends_in_slash_;
      if (part == ".") continue;
      if (part == "..") {
        StepUp();
        continue;
      }
      std::optional<Walked> done = !last                       ? StepInto(part)
                                   : want_.kind == Want::kFile ? OpenLast(part)
                                                               : LookAtLast(part);
      if (done) return std::move(*done);
    }
    return AtFolder();
  }

 private:
  // The folders in one call, when that can be done; else from "/" or from,
  // the folder the walk starts from checked unless a walk of this run
  // opened it.
  void Start(int from, std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view folders = folder_mode_                      ? path
                                     : slash == std::string_view::npos ? std::string_view()
                                                                       : path.substr(0, slash + 1);
    if (Descriptor fast = walker_.FastFolder(from, folders); fast.valid()) {
      Enter(std::move(fast));
      shown_ += ShownFolders(folders);
      if (!shown_.empty() && shown_.back() != '/') shown_ += '/';
      PushParts(path.substr(folders.size()), pending_);
      return;
    }
    if (!path.empty() && path[0] == '/') FromRoot();
    if (walker_.trust_ == Trust::kRootOnly &&
        !(walker_.cache_ != nullptr && walker_.cache_->Holds(cur_, walker_.trust_))) {
      struct stat st {};
      if (RetryInterrupted([&] { return Sys().fstatat(cur_, "", &st, AT_EMPTY_PATH); }) != 0) {
        FailErrno(errno, FolderShown(shown_).c_str(), where_);
      }
      walker_.CheckFolder(asked_, FolderShown(shown_), st, where_);
    }
    PushParts(path, pending_);
  }

  void Enter(Descriptor folder) {
    owned_ = std::move(folder);
    cur_ = owned_.get();
  }

  void FromRoot() {
    Descriptor root(OpenPath(AT_FDCWD, "/"));
    if (!root.valid()) FailErrno(errno, "/", where_);
    Enter(std::move(root));
    shown_ = "/";
  }

  // "..": the folder above, checked as every folder on the way is.
  void StepUp() {
    Descriptor up(RetryInterrupted([&] {
      return Sys().openat(cur_, "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    }));
    if (!up.valid()) FailErrno(errno, (shown_ + "..").c_str(), where_);
    struct stat st {};
    StatOpened(up.get(), st, shown_ + "..", where_);
    walker_.CheckFolder(asked_, shown_ + "..", st, where_);
    Enter(std::move(up));
    shown_ += "../";
  }

  // A link on the way, by the link rules: its target's parts walked next.
  void Follow(int link, const std::string& link_shown, const struct stat& st) {
    walker_.CheckLink(asked_, link_shown, st, where_);
    out_.through_link = true;
    if (++links_ > kMaxLinks) FailErrno(ELOOP, asked_.c_str(), where_);
    std::vector<char> target(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + PATH_MAX);
    const ssize_t n =
        RetryInterrupted([&] { return Sys().readlinkat(link, "", target.data(), target.size()); });
    if (n < 0) FailErrno(errno, link_shown.c_str(), where_);
    const std::string_view next(target.data(), static_cast<size_t>(n));
    if (!next.empty() && next[0] == '/') FromRoot();
    PushParts(next, pending_);
  }

  // The last part, a link when it was looked at, opened and looked at
  // again: followed while it is one (true); false when something else has
  // taken the name meanwhile, st then being what.
  bool FollowLast(const std::string& part, struct stat& st) {
    Descriptor link(OpenPath(cur_, part.c_str()));
    if (!link.valid()) FailErrno(errno, (shown_ + part).c_str(), where_);
    StatOpened(link.get(), st, shown_ + part, where_);
    if (!S_ISLNK(st.st_mode)) return false;
    Follow(link.get(), shown_ + part, st);
    return true;
  }

  // A folder on the way; nullopt to go on, else where the walk ended (a
  // folder missing, or a file where one should be).
  std::optional<Walked> StepInto(std::string& part) {
    Descriptor next;
    const int err = EachSpelling(cur_, shown_, part, out_.other_case, where_, [&] {
      next = Descriptor(OpenPath(cur_, part.c_str()));
      return next.valid() ? 0 : errno;
    });
    if (err != 0) {
      if (err != ENOENT && err != ENOTDIR) FailErrno(err, (shown_ + part).c_str(), where_);
      return Missing(part, err);
    }
    struct stat st {};
    StatOpened(next.get(), st, shown_ + part, where_);
    if (S_ISLNK(st.st_mode)) {
      Follow(next.get(), shown_ + part, st);
      return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) return Missing(part, ENOTDIR);
    walker_.CheckFolder(asked_, shown_ + part, st, where_);
    Enter(std::move(next));
    shown_ += part + "/";
    return std::nullopt;
  }

  Walked Missing(const std::string& part, int err) {
    out_.folder_missing = err;
    out_.shown = shown_ + part + Rest(pending_);
    return std::move(out_);
  }

  // The file itself, opened: what is checked is what was opened. 0 when it
  // opened, ENOENT when it is not there, kIsLink for a link (O_NOFOLLOW's
  // ELOOP), else why it is there but did not open; st gets what was
  // opened, or the entry's own look.
  static constexpr int kIsLink = -1;
  int TryOpen(const std::string& part, struct stat& st) {
    out_.file = Descriptor(RetryInterrupted([&] {
      return Sys().openat(cur_, part.c_str(),
                          want_.flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    }));
    if (out_.file.valid()) {
      StatOpened(out_.file.get(), st, shown_ + part, where_);
      return 0;
    }
    const int err = errno;
    if (err == ENOENT) return ENOENT;
    // Not to be looked at either (or gone since): the open's answer.
    if (RetryInterrupted(
            [&] { return Sys().fstatat(cur_, part.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) != 0) {
      FailErrno(err, (shown_ + part).c_str(), where_);
    }
    return S_ISLNK(st.st_mode) ? kIsLink : err;
  }

  // The last part of a walk told to open a regular file; nullopt when a
  // link was followed.
  std::optional<Walked> OpenLast(std::string& part) {
    struct stat st {};
    int err = EachSpelling(cur_, shown_, part, out_.other_case, where_,
                           [&] { return TryOpen(part, st); });
    if (err == kIsLink) {
      if (!FollowLast(part, st)) {
        // Replaced by a file meanwhile: opened again, as a link is followed
        // (so at most kMaxLinks times).
        if (++links_ > kMaxLinks) FailErrno(ELOOP, asked_.c_str(), where_);
        pending_.push_back(part);
      }
      return std::nullopt;
    }
    if (err != ENOENT && !S_ISREG(st.st_mode)) {
      out_.file.Reset();  // opened, or not: anything but a regular file is refused
      err = kNotRegularFile;
    }
    out_.exists = err != ENOENT;
    if (out_.exists) out_.st = st;
    out_.open_error = err == ENOENT ? 0 : err;
    return EndAt(part);
  }

  // The last part of a walk that only looks: looked at without opening,
  // unless it is a link; nullopt when a link was followed.
  std::optional<Walked> LookAtLast(std::string& part) {
    struct stat st {};
    const int err = EachSpelling(cur_, shown_, part, out_.other_case, where_, [&] {
      const int rc = RetryInterrupted(
          [&] { return Sys().fstatat(cur_, part.c_str(), &st, AT_SYMLINK_NOFOLLOW); });
      return rc == 0 ? 0 : errno;
    });
    if (err != 0 && err != ENOENT) FailErrno(err, (shown_ + part).c_str(), where_);
    if (err == 0 && S_ISLNK(st.st_mode) && FollowLast(part, st)) return std::nullopt;
    out_.exists = err == 0;
    out_.st = st;
    return EndAt(part);
  }

  Walked EndAt(const std::string& part) {
    out_.name = part;
    out_.shown = shown_ + part;
    out_.folder = owned_.valid() ? std::move(owned_) : Descriptor::Borrowed(cur_);
    return std::move(out_);
  }

  // A folder, or a path that ends in one ("", ".", "x/"): the folder itself.
  Walked AtFolder() {
    out_.shown = shown_;
    if (!folder_mode_) {
      out_.name = ".";
      out_.exists =
          RetryInterrupted([&] { return Sys().fstatat(cur_, "", &out_.st, AT_EMPTY_PATH); }) == 0;
      if (want_.kind == Want::kFile && out_.exists) out_.open_error = kNotRegularFile;
    }
    out_.folder = owned_.valid() ? std::move(owned_) : Descriptor::Borrowed(cur_);
    return std::move(out_);
  }

  const Walker& walker_;
  const Want want_;
  const CallSite where_;
  const std::string asked_;  // for messages
  const bool folder_mode_;
  const bool ends_in_slash_;
  Walked out_;
  std::vector<std::string> pending_;
  int cur_;
  Descriptor owned_;
  std::string shown_;
  int links_ = 0;
};

Walked Walker::Resolve(int from, std::string_view from_shown, std::string_view path, Want want,
                       CallSite where) const {
  return Steps(*this, from, from_shown, path, want, where).Run();
}

}  // namespace tvx
