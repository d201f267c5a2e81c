// A power loss at each call of a run with every output on: the run's
// calls recorded through the call table, and every state the disk may be
// left in worked out under two models of persistence, for the screen and
// each output: old or new (or, rewritten in place, the new bytes with
// blanks), whole lines in the history once the next run has mended it,
// and, after a run that ended 0, nothing but the new files.
//
// Ordered: the calls reach the disk in order, each whole. Weak: only what
// an fsync made durable is known; of a file's writes and cuts since its
// last sync any may have reached the disk, in order, and an append any
// part of its bytes; of a folder's names since its last sync, any of the
// states it went through. An overwrite is taken to reach the disk whole or
// not at all (a file within one block).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generator/figures.h"
#include "runtime/files/appended_line.h"
#include "runtime/files/path_walk.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/call_hooks.h"
#include "tests/support/output_board.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

using Way = OutputBoard::Way;

// What happened to a file's bytes at a call (its place in the run).
struct FileOp {
  int at;
  enum Kind { kWrite, kCut, kSync, kMade } kind;  // made: a new file, maybe at a freed inode
  long offset = 0;                                // of a write; -1 appends
  std::string bytes;                              // written; for a sync, the whole file then
  long length = 0;                                // of a cut
};

// Names in each folder, as each call found them (and after the last).
using Names = std::map<std::string, std::map<std::string, ino_t>>;

struct Recording {
  std::vector<Names> names;  // names[k]: after k calls
  std::map<ino_t, std::vector<FileOp>> ops;
  std::map<ino_t, std::vector<int>> folder_syncs;  // the calls that synced each folder
  std::map<ino_t, std::string> initial;            // every file's bytes before the run
  std::map<std::string, ino_t> folders;            // by name
};

Recording* g_rec = nullptr;
int g_position = 0;

ino_t InodeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

Names Look(const OutputBoard& b) {
  Names names;
  for (const char* folder : {"screens", "web"}) {
    DIR* dir = ::opendir(b.board.Path(folder).c_str());
    for (dirent* e; dir != nullptr && (e = ::readdir(dir)) != nullptr;) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::lstat(b.board.Path(std::string(folder) + "/" + name).c_str(), &st) == 0 &&
          S_ISREG(st.st_mode)) {
        names[folder][name] = st.st_ino;
      }
    }
    if (dir != nullptr) ::closedir(dir);
  }
  return names;
}

std::string ReadFd(int fd) { return ReadAll("/proc/self/fd/" + std::to_string(fd)); }

SystemCalls Recorded() {
  SystemCalls calls = RealSystemCalls();
  calls.write = [](int fd, const void* bytes, size_t count) {
    const bool append = (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
    const long offset = append ? -1 : static_cast<long>(::lseek(fd, 0, SEEK_CUR));
    const ssize_t n = RealSystemCalls().write(fd, bytes, count);
    if (n > 0) {
      g_rec->ops[InodeOf(fd)].push_back(
          {g_position, FileOp::kWrite, offset,
           std::string(static_cast<const char*>(bytes), static_cast<size_t>(n))});
    }
    return n;
  };
  calls.ftruncate = [](int fd, off_t length) {
    const int done = RealSystemCalls().ftruncate(fd, length);
    if (done == 0) {
      g_rec->ops[InodeOf(fd)].push_back(
          {g_position, FileOp::kCut, 0, "", static_cast<long>(length)});
    }
    return done;
  };
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    const int fd = RealSystemCalls().openat(folder, name, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
      g_rec->ops[InodeOf(fd)].push_back({g_position, FileOp::kMade, 0, "", 0});
    }
    return fd;
  };
  calls.fsync = [](int fd) {
    const int done = RealSystemCalls().fsync(fd);
    struct stat st {};
    if (done == 0 && ::fstat(fd, &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        g_rec->folder_syncs[st.st_ino].push_back(g_position);
      } else {
        g_rec->ops[st.st_ino].push_back({g_position, FileOp::kSync, 0, ReadFd(fd)});
      }
    }
    return done;
  };
  return calls;
}

std::string Apply(std::string bytes, const FileOp& op) {
  if (op.kind == FileOp::kCut) {
    bytes.resize(static_cast<size_t>(op.length), '\0');
  } else if (op.offset < 0) {
    bytes += op.bytes;
  } else {
    const size_t at = static_cast<size_t>(op.offset);
    if (bytes.size() < at + op.bytes.size()) bytes.resize(at + op.bytes.size(), '\0');
    bytes.replace(at, op.bytes.size(), op.bytes);
  }
  return bytes;
}

// The bytes inode may hold after a power loss once k calls were made.
std::set<std::string> ContentsAfter(const Recording& rec, ino_t inode, int k, bool weak) {
  const auto initial = rec.initial.find(inode);
  std::string base = initial == rec.initial.end() ? std::string() : initial->second;
  std::vector<FileOp> since;
  const auto ops = rec.ops.find(inode);
  if (ops != rec.ops.end()) {
    for (const FileOp& op : ops->second) {
      if (op.at > k) break;
      if (op.kind == FileOp::kMade) {
        base.clear();
        since.clear();
      } else if (op.kind == FileOp::kSync && weak) {
        base = op.bytes;
        since.clear();
      } else if (op.kind == FileOp::kWrite || op.kind == FileOp::kCut) {
        since.push_back(op);
      }
    }
  }
  if (!weak) {
    for (const FileOp& op : since) base = Apply(base, op);
    return {base};
  }
  // Any of the writes and cuts since, in order; an append also in part.
  std::set<std::string> states = {base};
  for (const FileOp& op : since) {
    std::set<std::string> next = states;
    for (const std::string& s : states) {
      next.insert(Apply(s, op));
      if (op.kind == FileOp::kWrite && op.offset < 0 && op.bytes.size() > 1) {
        FileOp part = op;
        part.bytes.resize(op.bytes.size() / 2);
        next.insert(Apply(s, part));
      }
    }
    states = std::move(next);
  }
  return states;
}

// What path (folder/name) may lead to after a power loss once k calls were
// made: the inodes it was bound to since its folder's last sync, or none.
std::set<std::optional<ino_t>> BindingsAfter(const Recording& rec, const std::string& folder,
                                             const std::string& name, int k, bool weak) {
  int from = k;
  if (weak) {
    from = 0;
    const auto syncs = rec.folder_syncs.find(rec.folders.at(folder));
    if (syncs != rec.folder_syncs.end()) {
      for (const int at : syncs->second) {
        if (at <= k) from = at;
      }
    }
  }
  std::set<std::optional<ino_t>> bound;
  for (int j = from; j <= k; ++j) {
    std::optional<ino_t> inode;
    const auto& in = rec.names[static_cast<size_t>(j)];
    if (const auto f = in.find(folder); f != in.end()) {
      if (const auto n = f->second.find(name); n != f->second.end()) inode = n->second;
    }
    bound.insert(inode);
  }
  return bound;
}

// The history after the next run's append: its whole lines and the line,
// made by the program's own append from bytes (nullopt: not there).
std::string AppendedTo(const std::optional<std::string>& bytes) {
  TempDir dir;
  if (bytes) WriteAll(dir / "history.csv", *bytes);
  Walked walked = Walker().OpenFile(AT_FDCWD, "", dir / "history.csv", kAppendFlags);
  AppendLine(walked, kHistoryHeader, "NEXT\n");
  return ReadAll(dir / "history.csv");
}

void CheckPowerLoss(Way way, bool new_history) {
  OutputBoard b(way, new_history);
  Recording rec;
  rec.folders = {{"screens", 0}, {"web", 0}};
  for (auto& [name, inode] : rec.folders) {
    struct stat st {};
    ASSERT_EQ(::stat(b.board.Path(name).c_str(), &st), 0);
    inode = st.st_ino;
  }
  rec.names.push_back(Look(b));
  for (const auto& [folder, names] : rec.names[0]) {
    for (const auto& [name, inode] : names) {
      rec.initial[inode] = ReadAll(b.board.Path(folder + "/" + name));
    }
  }
  g_rec = &rec;
  g_position = 0;
  RunOutcome outcome;
  {
    const ScopedSystemCalls recorded(Recorded());
    const CallHooks hooks([&](Op, int position) {
      // The names as the calls before this one left them.
      if (position > 1) rec.names.push_back(Look(b));
      g_position = position;
    });
    outcome = b.Run();
  }
  rec.names.push_back(Look(b));
  g_rec = nullptr;
  ASSERT_EQ(outcome.status, 0);
  const int last = static_cast<int>(rec.names.size()) - 1;

  const OutputBoard::Contents fresh = b.Read();
  // Each path's bytes before the run, as they were on disk.
  std::map<std::string, std::optional<std::string>> old;
  for (const std::string& path : b.paths()) {
    const std::string folder = path.substr(0, path.find('/'));
    const auto& names = rec.names[0][folder];
    const auto n = names.find(path.substr(path.find('/') + 1));
    old[path] = n == names.end() ? std::nullopt : std::optional(rec.initial[n->second]);
  }
  const std::optional<std::string> old_history = old[kOutputHistory];
  const std::string history_old_next = AppendedTo(old_history);
  const std::string history_new_next = AppendedTo(fresh.at(kOutputHistory));
  int states = 0;
  for (const bool weak : {false, true}) {
    for (int k = 0; k <= last; ++k) {
      for (const std::string& path : b.paths()) {
        const std::string folder = path.substr(0, path.find('/'));
        const std::string name = path.substr(path.find('/') + 1);
        const std::string what = std::string(way == Way::kRenamed ? "renamed" : "in place") +
                                 (weak ? ", weak" : ", ordered") + ", after " + std::to_string(k) +
                                 " calls: " + path;
        std::set<std::optional<std::string>> possible;
        for (const std::optional<ino_t>& inode : BindingsAfter(rec, folder, name, k, weak)) {
          if (!inode) {
            possible.insert(std::nullopt);
            continue;
          }
          for (const std::string& bytes : ContentsAfter(rec, *inode, k, weak))
            possible.insert(bytes);
        }
        for (const std::optional<std::string>& bytes : possible) {
          ++states;
          if (path == kOutputHistory) {
            const std::string next = AppendedTo(bytes);
            EXPECT_TRUE(next == history_old_next || next == history_new_next)
                << what << ": " << (bytes ? *bytes : "(none)");
          } else {
            EXPECT_TRUE(bytes == fresh.at(path) || bytes == old[path] ||
                        (way == Way::kInPlace && bytes && b.InPart(path, *bytes, *fresh.at(path))))
                << what << ": " << (bytes ? bytes->size() : 0) << " bytes";
          }
          if (k == last) {
            // The run ended 0: what it wrote is what the disk keeps.
            EXPECT_EQ(bytes, fresh.at(path)) << what;
          }
        }
      }
    }
  }
  std::printf("%s: %d calls, %d states checked\n", way == Way::kRenamed ? "renamed" : "in place",
              last, states);
}

TEST(PowerLoss, EveryStateIsOldOrNewAndAFinishedRunStays) { CheckPowerLoss(Way::kRenamed, true); }
TEST(PowerLoss, EveryStateInPlaceIsOldOrNewAndAFinishedRunStays) {
  CheckPowerLoss(Way::kInPlace, false);
}

}  // namespace
}  // namespace tvx::testing
