#include "runtime/files/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "runtime/accounts/access_messages.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/bounded_lock.h"
#include "runtime/files/folder_sync.h"
#include "runtime/files/hard_link_rule.h"
#include "runtime/files/space.h"
#include "runtime/files/temporary_files.h"
#include "runtime/kernel/system_calls.h"
#include "runtime/output/diagnostics.h"

namespace tvx {
namespace {

constexpr int kMaxTries = 100;  // names taken by other files, then EEXIST

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t CurrentUmask() {
  const mode_t mask = Sys().umask(0);
  Sys().umask(mask);
  return mask;
}

std::string FolderOf(const std::string& shown) {
  const auto slash = shown.rfind('/');
  return slash == std::string::npos ? std::string() : shown.substr(0, slash + 1);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path, std::vector<File::Identity> in_use,
                                 CallSite where)
    : ReplacementFile(Walker().OpenFile(AT_FDCWD, "", path, OpenFlags(false), where),
                      std::move(in_use), where) {}

ReplacementFile::ReplacementFile(Walked screen, std::vector<File::Identity> in_use, CallSite where)
    : ReplacementFile(std::move(screen), std::move(in_use), "screen", where) {}

ReplacementFile::ReplacementFile(Walked screen, std::vector<File::Identity> in_use,
                                 std::string role, CallSite where)
    : folder_(std::move(screen.folder)),
      name_(std::move(screen.name)),
      target_(std::move(screen.shown)),
      role_(std::move(role)),
      in_use_(std::move(in_use)) {
  Decide(screen, where);
}

ReplacementFile::ReplacementFile(PlanOnly, Walked screen, CallSite where)
    : ReplacementFile(PlanOnly{}, std::move(screen), "screen", where) {}

ReplacementFile::ReplacementFile(PlanOnly, Walked screen, std::string role, CallSite where)
    : folder_(std::move(screen.folder)),
      name_(std::move(screen.name)),
      target_(std::move(screen.shown)),
      role_(std::move(role)),
      plan_only_(true) {
  Decide(screen, where);
}

void ReplacementFile::Decide(Walked& screen, CallSite where) {
  if (screen.folder_missing != 0)
    Fail(ExitStatus::kPathNotFound, target_, ErrorText(screen.folder_missing), where);
  if (!screen.exists) {
    DecideNew(where);
    return;
  }
  in_use_.push_back({screen.st.st_dev, screen.st.st_ino});  // the screen is no left-over
  const struct stat st = TakeOld(screen, where);
  const FolderLook folder = LookAtFolder(where);
  CheckHardLinks(target_, st, folder.st, where);
  ChooseWay(st, folder, where);
  if (plan_only_) {
    // The descriptors the run would hold from here: the screen in place,
    // or its new file beside it (old_ itself, or a stand-in), so that a
    // plan runs out of them where the run would.
    if (!in_place_) old_ = StandIn(where);
    return;
  }
  TakeWay(st, folder, where);
}

void ReplacementFile::DecideNew(CallSite where) {
  plan_ = "not there: a new file would be made beside it and renamed into place";
  if (plan_only_) {
    AskCreate(where);
    return;
  }
  CreateTemporary(nullptr, where);
}

// Only a regular file with a write bit is replaced: never a folder, a pipe
// or a device.
void ReplacementFile::CheckKind(const struct stat& st, CallSite where) const {
  if (!S_ISREG(st.st_mode)) {
    Fail(ExitStatus::kAccessDenied, target_,
         S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", where);
  }
  if (HasNoWriteBits(st.st_mode)) {
    Fail(ExitStatus::kAccessDenied, target_, "is read-only",
         {CureForUnwritable(st, target_, ProgramName())}, where);
  }
}

// The file as it is, opened for writing by the walk (EACCES 5, EROFS 150):
// what the checks look at, and what the in-place path writes. A plan's
// walk opens it for reading, and the plan asks whether it may be written:
// the same answer, without an open for writing.
struct stat ReplacementFile::TakeOld(Walked& screen, CallSite where) {
  CheckKind(screen.st, where);
  struct stat st = screen.st;  // of what was opened
  old_ = std::move(screen.file);
  if (!old_.valid() && screen.open_error == 0) {
    throw std::logic_error(target_ + ": walked without its open");
  }
  if (!old_.valid() && plan_only_ && screen.open_error == EACCES) {
    // A file this account may write but not read: looked at by path.
    old_ = Descriptor(RetryInterrupted([&] {
      return Sys().openat(folder_.get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    }));
    if (!old_.valid()) FailToWrite(errno, screen.st, where);
    if (RetryInterrupted([&] { return Sys().fstat(old_.get(), &st); }) != 0) {
      FailErrno(errno, target_.c_str(), where);
    }
    CheckKind(st, where);
  }
  if (!old_.valid()) FailToWrite(screen.open_error, screen.st, where);
  if (plan_only_ && RetryInterrupted([&] {
                      return Sys().faccessat(old_.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH);
                    }) != 0) {
    FailToWrite(errno, st, where);
  }
  old_size_ = static_cast<uint64_t>(st.st_size);
  old_allocated_ = static_cast<uint64_t>(st.st_blocks) * 512;
  in_use_.push_back({st.st_dev, st.st_ino});
  return st;
}

// The folder: whether this account may write it, and its own look.
ReplacementFile::FolderLook ReplacementFile::LookAtFolder(CallSite where) const {
  FolderLook folder;
  folder.writable = RetryInterrupted([&] {
                      return Sys().faccessat(folder_.get(), ".", W_OK | X_OK, AT_EACCESS);
                    }) == 0;
  if (!folder.writable && errno != EACCES) FailErrno(errno, FolderOf(target_).c_str(), where);
  if (RetryInterrupted(
          [&] { return Sys().fstatat(folder_.get(), "", &folder.st, AT_EMPTY_PATH); }) != 0) {
    FailErrno(errno, FolderOf(target_).c_str(), where);
  }
  return folder;
}

// In place or by a new file beside it, and the plan that says which.
void ReplacementFile::ChooseWay(const struct stat& st, const FolderLook& folder, CallSite where) {
  const uid_t self = Sys().geteuid();
  const std::string uncarried = self == 0 ? "" : PrivilegedAttribute(old_.get(), where);
  in_place_ = true;
  if (!folder.writable) {
    plan_ = "rewritten in place: its folder may not be written by this account";
  } else if (st.st_nlink > 1) {
    plan_ = "rewritten in place: it has " + std::to_string(st.st_nlink) +
            " hard links, which a rename would cut off";
  } else if ((folder.st.st_mode & S_ISVTX) != 0 && self != 0 && st.st_uid != self &&
             folder.st.st_uid != self) {
    // A sticky folder lets only the owner of the file or of the folder (or
    // root) rename over it.
    plan_ = "rewritten in place: its sticky folder lets only the " + role_ +
            "'s or the folder's owner "
            "rename over it";
  } else if (!uncarried.empty()) {
    plan_ = "rewritten in place: its attribute " + uncarried +
            " needs a privilege to be set on a new file, which this account does not have";
  } else {
    in_place_ = false;
    plan_ =
        "replaced atomically: a new file beside it, with its owner, mode and extended "
        "attributes, renamed over it";
  }
}

// The way chosen, taken: the new file made beside it, or the file itself
// held for its rewrite.
void ReplacementFile::TakeWay(const struct stat& st, const FolderLook& folder, CallSite where) {
  if (!in_place_) {
    if (CreateTemporary(&st, where)) {
      old_.Reset();
      return;
    }
    // An attribute that cannot be carried over: the file keeps its own.
    file_ = File();
    pending_.Drop();
    in_place_ = true;
  } else if (folder.writable) {
    // The folder may be written: a killed run's temporary file goes here too.
    RemoveLeftoverTemporaries(folder_.get(), in_use_);
  }
  file_ = File(old_.Release(), target_);
}

// How creating a file in the folder fails: reported as creating the
// screen would be (EACCES 5, EROFS 150, EMFILE 4); a folder the account
// may not write, with whose it is and what to do.
void ReplacementFile::FailAsCreating(int err, CallSite where) const {
  struct stat dir {};
  if (err != EACCES || Sys().fstatat(folder_.get(), "", &dir, AT_EMPTY_PATH) != 0) {
    Fail(ErrorNumber(err), target_, ErrorText(err), where);
  }
  const std::string folder = FolderOf(target_).empty() ? "." : FolderOf(target_);
  FailErrno(err, target_,
            {"a new " + role_ + " is made in its folder, and " + WhyNotWritable(dir, "folder"),
             CureForUnwritable(dir, folder, ProgramName())},
            where);
}

// An open of the screen for writing that failed, as st describes it: for
// access denied, whose it is and what to do, as for the record files.
void ReplacementFile::FailToWrite(int err, const struct stat& st, CallSite where) const {
  if (err != EACCES) FailErrno(err, target_.c_str(), where);
  FailErrno(err, target_, {WhyNotWritable(st), CureForUnwritable(st, target_, ProgramName())},
            where);
}

// A plan's answer to whether a new file could be made in the folder, as
// the run makes one: asked, and a descriptor held for it.
void ReplacementFile::AskCreate(CallSite where) {
  if (!folder_.valid()) Fail(ExitStatus::kPathNotFound, target_, ErrorText(ENOENT), where);
  if (RetryInterrupted(
          [&] { return Sys().faccessat(folder_.get(), ".", W_OK | X_OK, AT_EACCESS); }) != 0) {
    FailAsCreating(errno, where);
  }
  old_ = StandIn(where);
}

// A descriptor that stands for one the run would open (its new file): the
// folder again, by path.
Descriptor ReplacementFile::StandIn(CallSite where) const {
  Descriptor fd(RetryInterrupted(
      [&] { return Sys().openat(folder_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0); }));
  if (!fd.valid()) FailAsCreating(errno, where);
  return fd;
}

// The first extended attribute of the file open as fd that only a
// privileged account may set on a new file, whatever the security module:
// a file capability (CAP_SETFCAP) or a trusted one (CAP_SYS_ADMIN); "" for
// none. Other attributes are tried when the run carries them, and a refusal
// then rewrites in place too.
std::string ReplacementFile::PrivilegedAttribute(int fd, CallSite where) {
  std::vector<char> names(4096);
  const ssize_t size =
      RetryInterrupted([&] { return Sys().flistxattr(fd, names.data(), names.size()); });
  if (size < 0) {
    // None (ENOTSUP), none readable (O_PATH: EBADF), or too many to tell
    // here (ERANGE: the copy lists them again); any other answer is the
    // screen's failure, as the copy's would be.
    if (errno == ENOTSUP || errno == EBADF || errno == ERANGE) return "";
    FailErrno(errno, target_.c_str(), where);
  }
  names.resize(static_cast<size_t>(size));
  std::string privileged;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const std::string_view name(names.data() + at);
    if (name == "security.capability" || name.starts_with("trusted.")) {
      privileged = name;
      break;
    }
  }
  attribute_names_ = std::move(names);  // for CopyAttributes, which need not list them again
  attributes_listed_ = true;
  return privileged;
}

// The new screen's size, which a plan learns by expanding the template
// without writing it: the room it needs on the file system, and within
// the file-size limit, asked as the run's writes would find them (ENOSPC
// and EFBIG are 101).
void ReplacementFile::AskLock(CallSite where) const {
  if (!plan_only_ || !in_place_ || !old_.valid()) return;
  LockWithinBound(old_.get(), target_, where);
  RetryInterrupted([&] { return Sys().flock(old_.get(), LOCK_UN); });
}

void ReplacementFile::AskRoom(uint64_t size, uint64_t written, CallSite where) const {
  // In place only what reaches past the old file's blocks needs room; a
  // new file needs all of it.
  const uint64_t reach = std::max(size, written);
  const uint64_t had = std::min(old_size_, old_allocated_);
  const uint64_t grows = in_place_ ? (reach > had ? reach - had : 0) : size;
  tvx::AskRoom(folder_.get(), target_, size, grows, where);
}

// The old screen's extended attributes (its ACL among them) onto the
// temporary file, read from the screen as opened. A file system without
// them has none to carry.
bool ReplacementFile::CopyAttributes(CallSite where) {
  std::vector<char> names;
  ssize_t size = 0;
  if (attributes_listed_) {
    // Listed already, when the decision looked for privileged ones.
    names = std::move(attribute_names_);
    size = static_cast<ssize_t>(names.size());
  } else {
    names.resize(1024);
    for (;;) {
      size = RetryInterrupted(
          [&] { return Sys().flistxattr(old_.get(), names.data(), names.size()); });
      if (size >= 0) break;
      if (errno == ENOTSUP) return true;
      if (errno != ERANGE) FailErrno(errno, target_.c_str(), where);
      names.resize(names.size() * 4);
    }
  }
  std::vector<char> value(4096);
  for (size_t at = 0; at < static_cast<size_t>(size); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    ssize_t length = 0;
    for (;;) {
      length = RetryInterrupted(
          [&] { return Sys().fgetxattr(old_.get(), name, value.data(), value.size()); });
      if (length >= 0) break;
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE) FailErrno(errno, target_.c_str(), where);
      value.resize(value.size() * 4);
    }
    if (length < 0) continue;
    if (RetryInterrupted([&] {
          return Sys().fsetxattr(file_.fd(), name, value.data(), static_cast<size_t>(length), 0);
        }) != 0) {
      return false;
    }
  }
  return true;
}

// A new file under name, this run's to remove from here on; false when the
// name is taken and another may be tried.
bool ReplacementFile::OpenTemporary(const std::string& name, bool may_retry, CallSite where) {
  TerminationBlock block;
  const int fd = RetryInterrupted([&] {
    return Sys().openat(folder_.get(), name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST && may_retry) return false;
    FailAsCreating(err, where);
  }
  temporary_ = FolderOf(target_) + name;
  file_ = File(fd, target_);
  pending_.name = name;
  pending_.active = true;
  pending_.slot = AddPendingFile(folder_.get(), name.c_str());
  return true;
}

// Whether the new file is still this run's under its name, locked, and
// made as it was created. Only this account may open it (0600); the one
// other holder can be a run's clean-up, which is about to remove it, or
// has already taken it before it was locked: then a new name.
bool ReplacementFile::HoldsTemporary(const std::string& name, struct stat& made,
                                     CallSite where) const {
  const int fd = file_.fd();
  const bool locked = RetryInterrupted([&] { return Sys().flock(fd, LOCK_EX | LOCK_NB); }) == 0;
  if (!locked && errno != EWOULDBLOCK) FailErrno(errno, temporary_.c_str(), where);
  if (!locked) return false;
  struct stat by_name {};
  if (RetryInterrupted([&] { return Sys().fstat(fd, &made); }) != 0) {
    FailErrno(errno, target_.c_str(), where);
  }
  if (RetryInterrupted([&] {
        return Sys().fstatat(folder_.get(), name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW);
      }) != 0 &&
      errno != ENOENT) {
    FailErrno(errno, temporary_.c_str(), where);
  }
  return SameInode(by_name, made);
}

// The new file given the old one's owner, group and mode; for a new
// screen the usual mode under the umask.
void ReplacementFile::TakeOwnerAndMode(const struct stat* old, const struct stat& made,
                                       CallSite where) {
  if (old != nullptr && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
    // Root keeps the board account's screen the board account's; others
    // may not give a file away, and keep what they may.
    if (RetryInterrupted([&] { return Sys().fchown(file_.fd(), old->st_uid, old->st_gid); }) != 0 &&
        errno != EPERM) {
      FailCall("fchown", errno, target_, where);
    }
  }
  // After fchown, which may clear the set-id bits.
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  if (RetryInterrupted([&] { return Sys().fchmod(file_.fd(), mode); }) != 0) {
    FailCall("fchmod", errno, target_, where);
  }
}

bool ReplacementFile::CreateTemporary(const struct stat* old, CallSite where) {
  if (!folder_.valid()) Fail(ExitStatus::kPathNotFound, target_, ErrorText(ENOENT), where);
  RemoveLeftoverTemporaries(folder_.get(), in_use_);
  pending_.folder = folder_.get();
  struct stat made {};  // the new file, as created
  for (int tries = 0;; ++tries) {
    // Short whatever the screen is called, so that a name near the file
    // system's limit still leaves room for it.
    const std::string name = TemporaryName();
    if (!OpenTemporary(name, tries < kMaxTries, where)) continue;
    if (HoldsTemporary(name, made, where)) break;
    pending_.active = false;
    DropPendingFile(pending_.slot);
    file_ = File();
  }
  TakeOwnerAndMode(old, made, where);
  return old == nullptr || CopyAttributes(where);
}

void ReplacementFile::Pending::Drop() {
  if (!active) return;
  TerminationBlock block;
  // Retried by hand: a destructor may not end the run on a break.
  while (Sys().unlinkat(folder, name.c_str(), 0) != 0 && errno == EINTR) {
  }
  active = false;
  DropPendingFile(slot);
}

ReplacementFile::Pending::~Pending() { Drop(); }

namespace {

const char* StateName(ReplacementFile::State state) {
  switch (state) {
    case ReplacementFile::State::kPlanned:
      return "planned";
    case ReplacementFile::State::kBegun:
      return "begun";
    case ReplacementFile::State::kWritten:
      return "written";
    case ReplacementFile::State::kCommitted:
      return "committed";
    case ReplacementFile::State::kAbandoned:
      return "abandoned";
  }
  return "?";
}

}  // namespace

void ReplacementFile::Expect(State wanted, const char* step) const {
  if (state_ == wanted && !plan_only_) return;
  throw std::logic_error(
      std::string("programming error: ReplacementFile::") + step + " called on a replacement " +
      (plan_only_ ? "that is a plan only" : StateName(state_)) + ", not " + StateName(wanted));
}

void ReplacementFile::Begin(CallSite where) {
  Expect(State::kPlanned, "Begin");
  state_ = State::kAbandoned;  // until it is through
  BeginSteps(where);
  state_ = State::kBegun;
}

void ReplacementFile::Lock(CallSite where) {
  if (plan_only_) throw std::logic_error(target_ + ": Lock of a plan");
  if (!in_place_ || locked_) return;
  // Held until the close after the sync: another run waits, then writes
  // its own whole screen, never a mix of the two; for a bounded time, as
  // any account that may read the screen may hold the lock.
  LockWithinBound(file_.fd(), target_, where);
  locked_ = true;
}

void ReplacementFile::BeginSteps(CallSite where) {
  if (!in_place_) return;
  Lock(where);
  // From here to the sync a termination waits, so that it cannot cut the
  // screen short; the old bytes are written over, not cut first. This is
  // the commit point: what follows is written over the old screen, so a
  // termination from here on lets the run finish as it would have.
  writing_.emplace();
  EnterCommitted();
}

void ReplacementFile::Sync(CallSite where) {
  Expect(State::kBegun, "Sync");
  if (in_place_) throw std::logic_error(target_ + ": Sync of a file rewritten in place");
  state_ = State::kAbandoned;  // until it is through
  file_.Sync(where);
  state_ = State::kWritten;
}

void ReplacementFile::Commit(CallSite where) {
  if (state_ == State::kWritten && !plan_only_ && !in_place_) {
    state_ = State::kAbandoned;  // until it is through
    PutInPlace(where);
    return;
  }
  Expect(State::kBegun, "Commit");
  state_ = State::kAbandoned;  // until it is through
  CommitSteps(where);
}

void ReplacementFile::CommitSteps(CallSite where) {
  if (in_place_) {
    const off_t end = RetryInterrupted([&] { return Sys().lseek(file_.fd(), 0, SEEK_CUR); });
    if (end < 0) FailErrno(errno, target_.c_str(), where);
    // The bytes first, then the cut: a cut that reached the disk before
    // them would leave the old bytes cut short.
    file_.Sync(where);
    if (RetryInterrupted([&] { return Sys().ftruncate(file_.fd(), end); }) != 0) {
      FailCall("ftruncate", errno, target_, where);
    }
    file_.Sync(where);
    state_ = State::kWritten;
    file_.Close(where);
    writing_.reset();
    state_ = State::kCommitted;
    return;
  }
  file_.Sync(where);
  state_ = State::kWritten;
  PutInPlace(where);
}

void ReplacementFile::PutInPlace(CallSite where) {
  {
    TerminationBlock block;
    // Renamed while still open and locked, so that no clean-up takes it.
    if (RetryInterrupted([&] {
          return Sys().renameat(folder_.get(), pending_.name.c_str(), folder_.get(), name_.c_str());
        }) != 0) {
      FailCall("rename", errno, target_, where);
    }
    pending_.active = false;
    DropPendingFile(pending_.slot);
    // The commit point: a termination from here on lets the run finish.
    EnterCommitted();
    state_ = State::kCommitted;
  }
  // The new screen is in place: what follows cannot take it back.
  try {
    file_.Close(where);
  } catch (const Failure&) {
    Diagnose("warning: " + target_ + ": closing the new " + role_ + " failed");
  }
  // The rename stands whatever the folder's sync says: a warning only.
  const FolderSync sync = SyncFolder(folder_.get());
  if (sync.err == 0) return;
  const std::string folder = FolderOf(target_).empty() ? "." : FolderOf(target_);
  Diagnose("warning: " + folder +
           (sync.opened ? ": syncing the folder failed: "
                        : ": cannot open the folder to sync the new name: ") +
           std::strerror(sync.err));
}

}  // namespace tvx
