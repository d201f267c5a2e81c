#pragma once
// A file the programs replace whole (the screen, each file tvx writes
// beside it, tvxshow's page and picture; "the screen" below stands for any
// of them), written so that a failure never costs the previous one.
// Normally the new bytes go to a temporary file beside it, locked while
// it is written, which gets the old screen's owner, group and mode, and is
// synced and renamed over the screen only on Commit; the previous screen
// stays until then, and the temporary file is removed if the run fails or
// is killed (one left by a run killed outright is removed by the next run
// in that folder).
//
// The temporary file also gets the old screen's extended attributes, its
// POSIX ACL among them, as cp -p and install keep them, so that who may
// read the screen stays the same.
//
// The one path that is not atomic: when the folder may not be written but
// the screen may, the folder refuses the rename (sticky, with the screen
// another account's), the screen has other hard links (which a rename would
// cut off), or an attribute cannot be carried over, the screen is rewritten
// in place: locked at Begin, written over its old bytes, cut to the new
// length, synced, so that two runs at once leave one run's whole screen.
// The terminating signals wait from Begin to the sync; a failure after
// Begin, or a SIGKILL, leaves the new bytes written so far followed by the
// rest of the old screen, never an empty one.
//
// Everything is done relative to the folder the walk to the screen ended
// in, and the screen itself is opened without following a link, so what
// the walk checked is what is replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/failure/call_site.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/kernel/descriptor.h"
#include "runtime/kernel/signals.h"

namespace tvx {

class ReplacementFile {
 public:
  // Where a replacement is: made and checked (planned); Begin called, bytes
  // going in (begun); synced (written); in place for good (committed); or
  // given up by a failure, the previous screen kept (abandoned). Each step
  // is taken in one state only: another is a programming error, reported as
  // such (std::logic_error, the general failure), not as a file's failure.
  enum class State { kPlanned, kBegun, kWritten, kCommitted, kAbandoned };
  State state() const { return state_; }

  // How the walk to the screen opens it (Walker::OpenFile): for writing,
  // or for a plan for reading only.
  static int OpenFlags(bool plan_only) { return plan_only ? O_RDONLY : O_WRONLY; }
  // screen is where the walk to it ended, opened with OpenFlags: links,
  // dangling ones too, have been followed to the file to write. Fails as creating it would: 3 for
  // a missing folder, 5 when it is not a regular file or is read-only, 150
  // on a read-only file system. The clean-up of left-over temporary files
  // never removes one of in_use (the files the run reads), nor the screen
  // itself.
  explicit ReplacementFile(Walked screen, std::vector<File::Identity> in_use = {},
                           CallSite where = CallSite());
  // The same for a file other than the screen: role is what its messages
  // call it ("JSON file", "page").
  ReplacementFile(Walked file, std::vector<File::Identity> in_use, std::string role,
                  CallSite where = CallSite());
  // Only the checks and the choice between the two ways, failing as the
  // real replacement would: nothing is created, removed or written. plan()
  // then says what a real one would do.
  struct PlanOnly {};
  ReplacementFile(PlanOnly, Walked screen, CallSite where = CallSite());
  ReplacementFile(PlanOnly, Walked file, std::string role, CallSite where = CallSite());
  const std::string& plan() const { return plan_; }
  // Whether a file of size bytes would find room on its file system and
  // within the file-size limit; fails as the run's write would. In place,
  // written is how far the rewrite reaches (past size when it pads the
  // old length with blanks): what it needs is what the old file has not
  // allocated, so a sparse file asks for its holes.
  void AskRoom(uint64_t size, uint64_t written = 0, CallSite where = CallSite()) const;
  // For a plan of a file rewritten in place: whether the lock the run
  // takes at Begin can be had, tried as the run tries it and let go at
  // once; fails as the run would.
  void AskLock(CallSite where = CallSite()) const;
  // By path, walked from the current folder by the default rules.
  explicit ReplacementFile(const std::string& path, std::vector<File::Identity> in_use = {},
                           CallSite where = CallSite());
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  File& file() { return file_; }
  const std::string& temporary_path() const { return temporary_; }
  // The screen's path, for messages.
  const std::string& shown() const { return target_; }

  // In place: the lock that Begin needs, taken now (within the bound), so
  // that a run takes every lock before it writes anything; held to the
  // commit. Nothing for a file replaced by a new one beside it.
  void Lock(CallSite where = CallSite());
  // Before the first byte is written (planned to begun): in place, the
  // screen is locked (unless Lock has), and the terminating signals wait,
  // until Commit has synced it. Not for a plan, which writes nothing.
  void Begin(CallSite where = CallSite());
  // Whether the file is rewritten in place (at Begin and Commit), not
  // replaced by a new file beside it; and its size before.
  bool in_place() const { return in_place_; }
  uint64_t old_size() const { return old_size_; }
  // Syncs the new file beside it (begun to written) and leaves it there,
  // for a Commit that only puts it in place: so that a run writes every
  // new file before the first of them replaces anything. Not for a file
  // rewritten in place.
  void Sync(CallSite where = CallSite());
  // Syncs the new bytes (begun to written), unless Sync has, and puts them
  // in place (to committed). In place, the bytes are synced before the file
  // is cut to its new length, and the cut synced after: a power loss never
  // leaves the old bytes cut short. After the rename, a failure to close or
  // to sync the folder is only a warning: the new screen is in place, and
  // the run's status says so.
  void Commit(CallSite where = CallSite());

 private:
  // Removes the temporary file unless it has been renamed; a member, so
  // that it also acts when the constructor fails half-way. Removed
  // relative to the folder, so that a signal handler can do it by the
  // short name, however long the folder's path.
  struct Pending {
    int folder = -1;  // the replacement's folder_, not owned
    std::string name;
    bool active = false;
    int slot = -1;  // in the signal handler's table (AddPendingFile)
    void Drop();
    ~Pending();
  };

  // The checks and the choice between the two ways, step by step.
  struct FolderLook {
    bool writable = false;  // by this account
    struct stat st {};
  };
  void Decide(Walked& screen, CallSite where);
  void DecideNew(CallSite where);
  void CheckKind(const struct stat& st, CallSite where) const;
  struct stat TakeOld(Walked& screen, CallSite where);
  FolderLook LookAtFolder(CallSite where) const;
  void ChooseWay(const struct stat& st, const FolderLook& folder, CallSite where);
  void TakeWay(const struct stat& st, const FolderLook& folder, CallSite where);
  // The step, in the state it must be taken in; otherwise a programming error.
  void Expect(State wanted, const char* step) const;
  void BeginSteps(CallSite where);
  void CommitSteps(CallSite where);
  void PutInPlace(CallSite where);  // written to committed, by the rename
  [[noreturn]] void FailAsCreating(int err, CallSite where) const;
  [[noreturn]] void FailToWrite(int err, const struct stat& st, CallSite where) const;
  void AskCreate(CallSite where);
  Descriptor StandIn(CallSite where) const;
  std::string PrivilegedAttribute(int fd, CallSite where);
  // False when an attribute of old could not be carried over.
  bool CreateTemporary(const struct stat* old, CallSite where);
  bool OpenTemporary(const std::string& name, bool may_retry, CallSite where);
  bool HoldsTemporary(const std::string& name, struct stat& made, CallSite where) const;
  void TakeOwnerAndMode(const struct stat* old, const struct stat& made, CallSite where);
  bool CopyAttributes(CallSite where);

  Descriptor folder_;   // where the screen is; declared first, closed last
  std::string name_;    // the screen's name in it
  std::string target_;  // the screen's path, for messages
  std::string role_;    // what messages call it: "screen", "JSON file"
  std::vector<File::Identity> in_use_;
  std::string temporary_;
  bool in_place_ = false;
  bool plan_only_ = false;
  State state_ = State::kPlanned;
  uint64_t old_size_ = 0;
  uint64_t old_allocated_ = 0;         // st_blocks' bytes
  bool locked_ = false;                // in place, by Lock or Begin
  std::vector<char> attribute_names_;  // the old screen's, once listed
  bool attributes_listed_ = false;
  std::string plan_;
  // The screen as it was, when there was one; in a plan, what stands for
  // the descriptor the run would hold.
  Descriptor old_;
  std::optional<TerminationBlock> writing_;  // in place: from Begin to the sync
  Pending pending_;                          // declared before file_: the file is closed first
  File file_;
};

}  // namespace tvx
