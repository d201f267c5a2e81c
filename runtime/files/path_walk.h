#pragma once
// Room runtime/files/: every file the programs open, walk to, read and
// write, with the folder's rules, durability and clean-up: the walk and its
// link rules, folder listings, File, the replacement of a file, the
// appended line, the bounded lock, the hard-link rule, room on the disk and
// buffered writing. It may include runtime/failure/, runtime/kernel/,
// runtime/output/ and runtime/accounts/; runtime/process/, runtime/dos/
// and the programs may include it. No other room opens a file for writing.

// The walker of the board's paths. A path is resolved once, part
// by part, from a folder descriptor: each part is opened (O_PATH,
// O_NOFOLLOW) relative to the folder before it and checked by fstat of
// what was opened, so what is checked is what is used next, and a name
// that another process changes meanwhile cannot lead the walk elsewhere.
// A walk told to find a regular file opens it as its last step, without
// following a link, and checks what it opened; a walk that only looks
// leaves the open to its caller, relative to the folder it ends in.
//
// On the way:
// - Letter case, as a DOS emulator finds names: the exact name first; when
//   it does not exist, the upper-case form, then the lower-case form, then
//   the first other match in byte order. A part with no match is kept as
//   asked, so that a missing file is reported under its own name.
// - Links: followed only when they are the run's own or root's (the
//   kernel's protected_symlinks rule, everywhere): a link another account
//   planted ends the run with 5. At most 40, then ELOOP.
// - A run that stays root (Trust::kRootOnly) takes no part another
//   account could steer: every folder and link must be root's, and a
//   folder writable by no other account unless sticky; otherwise 5 with
//   the part and its account.
// When no link lies on a folder's path and every name is as spelled,
// openat2 opens the whole folder path in one call (RESOLVE_NO_SYMLINKS);
// anything else goes part by part.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "runtime/failure/call_site.h"
#include "runtime/kernel/descriptor.h"

namespace tvx {

enum class Trust {
  kOwnAndRoot,  // links of the run's own account and of root
  kRootOnly,    // a run that stays root: root's folders, links and steering files only
};

// Where a walk ended.
struct Walked {
  Descriptor folder;  // the folder that holds the last part (invalid: it is missing)
  std::string name;   // the last part as it is on disk, or as asked when missing
  std::string shown;  // the path for messages: folders as found, then name
  bool exists = false;
  struct stat st {};          // of the entry, when it exists (never a link)
  bool other_case = false;    // some part was found under another letter case
  int folder_missing = 0;     // ENOENT or ENOTDIR when a folder on the way is missing
  bool through_link = false;  // a link was followed on the way
  // A walk told to open a regular file (Walker::OpenFile): the file, when
  // it opened and is one; else, for a name that is there, why not (an
  // errno, or kNotRegularFile for anything but a regular file).
  Descriptor file;
  int open_error = 0;
};

// Equal but for ASCII letter case, as DOS compares names.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The folders a run's walks have opened, each kept open for the run and
// keyed by its absolute path (as asked, and as found), so that a later
// walk that shares a prefix starts from the deepest one held instead of
// from "/". What was checked, by the rules of the walk that opened it, was
// what was opened, so it holds for the descriptor: a folder opened under
// Trust::kRootOnly serves both kinds of walk, one opened under
// kOwnAndRoot only those. A few folders at most: the board's, its data
// folder, its screen folder.
class WalkCache {
 public:
  struct Entry {
    Descriptor folder;
    std::string asked;  // with its closing slash
    std::string shown;
    bool other_case = false;
    Trust trust = Trust::kOwnAndRoot;
  };
  // The deepest folder held whose path, as asked or as found, path starts
  // with (at a part's end); length is how much of path it covers, and
  // other_case whether that part of path is in another letter case.
  const Entry* Deepest(std::string_view path, Trust trust, size_t& length, bool& other_case) const;
  // Keeps folder, and returns the descriptor to use (borrowed from here).
  // Beyond kMaxEntries the oldest is kept and this one is not.
  Descriptor Keep(Descriptor folder, std::string asked, std::string shown, bool other_case,
                  Trust trust);
  // Whether fd is one of the folders held, by walks whose rules meet trust.
  bool Holds(int fd, Trust trust) const;
  // Closes them all, once nothing opened from them is in use.
  void Clear();
  // The kernel answered openat2 with ENOSYS: this run walks part by part.
  bool no_openat2 = false;

 private:
  static constexpr size_t kMaxEntries = 4;
  Entry entries_[kMaxEntries];
  size_t count_ = 0;
};

class Walker {
 public:
  explicit Walker(Trust trust = Trust::kOwnAndRoot, WalkCache* cache = nullptr)
      : trust_(trust), cache_(cache) {}
  Trust trust() const { return trust_; }

  // path from the folder from (AT_FDCWD: the current one), shown in
  // messages after from_shown; an absolute path starts at "/". A link at
  // the last part is followed (a dangling one ends at its target, missing).
  // Any failure but a missing part is raised.
  Walked Walk(int from, std::string_view from_shown, std::string_view path,
              CallSite where = CallSite()) const;
  // The same for a folder: every part is a folder, the result's folder is
  // the last one and name is empty.
  Walked WalkFolder(int from, std::string_view from_shown, std::string_view path,
                    CallSite where = CallSite()) const;
  // The same for a regular file, opened as the last step with flags
  // (O_RDONLY, O_WRONLY or O_RDWR; never blocking, never a controlling
  // terminal) and looked at by fstat of what was opened, with no look at
  // the name before: st is what was opened. A name that does not open is
  // looked at after, to tell a link (followed by the rules above) from a
  // file that is there but may not be opened (open_error).
  Walked OpenFile(int from, std::string_view from_shown, std::string_view path, int flags,
                  CallSite where = CallSite()) const;

  // A file whose contents choose what the run opens (CONFIG.BBS, TVX.CFG),
  // as opened: under kRootOnly it must be root's and writable by no other
  // account; otherwise 5.
  void CheckSteeringFile(const std::string& shown, const struct stat& opened,
                         CallSite where = CallSite()) const;

 private:
  // What a walk must find: its last part looked at, every part a folder,
  // or the last part opened as a regular file with flags.
  struct Want {
    enum Kind { kLook, kFolder, kFile } kind = kLook;
    int flags = 0;
  };
  class Steps;  // one walk, step by step (path_walk.cpp)
  // Through the cache, when there is one; Resolve is the walk itself.
  Walked Run(int from, std::string_view from_shown, std::string_view path, Want want,
             CallSite where) const;
  Walked Resolve(int from, std::string_view from_shown, std::string_view path, Want want,
                 CallSite where) const;
  Descriptor FastFolder(int from, std::string_view path) const;
  // asked is the path the walk was given, which a failure names.
  void CheckFolder(const std::string& asked, const std::string& shown, const struct stat& st,
                   CallSite where) const;
  void CheckLink(const std::string& asked, const std::string& shown, const struct stat& st,
                 CallSite where) const;
  [[noreturn]] void Refuse(const std::string& asked, const std::string& shown,
                           const std::string& why, uid_t owner, CallSite where) const;

  Trust trust_;
  WalkCache* cache_;  // not owned; outlives the walker and every walk's folder
};

}  // namespace tvx
