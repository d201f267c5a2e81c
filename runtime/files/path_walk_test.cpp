#include "runtime/files/path_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/fault_injector.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// The path a walk from the current folder ends at, as messages show it.
std::string FindPath(const std::string& path) { return Walker().Walk(AT_FDCWD, "", path).shown; }

using testing::TempDir;
using testing::WriteAll;

// Which spelling is taken, for each set of files in the folder.
TEST(PathWalk, TakesTheExactNameThenUpperThenLowerThenTheFirstOther) {
  struct Case {
    std::vector<std::string> files;
    const char* wanted;
    const char* found;
  };
  const Case cases[] = {
      {{"User.Lst", "USER.LST", "user.lst"}, "User.Lst", "User.Lst"},
      {{"User.Lst", "USER.LST", "user.lst"}, "uSER.lst", "USER.LST"},
      {{"User.Lst", "user.lst"}, "USER.lst", "user.lst"},
      {{"User.Lst", "uSeR.lSt"}, "USER.lst", "User.Lst"},  // "U" sorts before "u"
      {{"other"}, "USER.LST", "USER.LST"},                 // none: the name as asked
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& f : c.files) WriteAll(dir / f, f);
    EXPECT_EQ(FindPath(dir / c.wanted), dir / c.found) << c.wanted;
  }
}

// What each walk gives, on one board-like tree: the path as found, whether
// the last part is there, which folder on the way is missing, and for a
// walk told to open a regular file, what opened (its first bytes) or why
// nothing did.
TEST(PathWalk, EachWalkEndsWhereAndAsTheTreeSays) {
  TempDir dir;
  for (const char* folder : {"bbs", "bbs/Data", "screens", "screens/folder"}) {
    ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
  }
  WriteAll(dir / "bbs/Data/user.lst", "users");
  WriteAll(dir / "bbs/CONFIG.BBS", "config");
  WriteAll(dir / "screens/tvx.ans", "screen");
  ASSERT_EQ(::mkfifo((dir / "screens/pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("tvx.ans", (dir / "screens/link").c_str()), 0);
  ASSERT_EQ(::symlink("gone.ans", (dir / "screens/dangling").c_str()), 0);

  enum Want { kLook, kRead, kWrite };
  struct Case {
    const char* path;
    Want want;
    const char* shown;
    bool exists;
    int folder_missing;
    int open_error;     // for kRead and kWrite
    const char* bytes;  // what the opened file holds; nullptr: nothing opened
  };
  const Case cases[] = {
      {"BBS/DATA/USER.LST", kLook, "bbs/Data/user.lst", true, 0, 0, nullptr},
      {"BBS/DATA/USER.LST", kRead, "bbs/Data/user.lst", true, 0, 0, "users"},
      {"BBS/gone/USER.LST", kLook, "bbs/gone/USER.LST", false, ENOENT, 0, nullptr},
      {"BBS/gone/USER.LST", kRead, "bbs/gone/USER.LST", false, ENOENT, 0, nullptr},
      {"bbs/config.bbs/x", kRead, "bbs/CONFIG.BBS/x", false, ENOTDIR, 0, nullptr},
      {"SCREENS/../SCREENS/./TVX.ANS", kLook, "screens/../screens/tvx.ans", true, 0, 0, nullptr},
      {"SCREENS/../SCREENS/./TVX.ANS", kWrite, "screens/../screens/tvx.ans", true, 0, 0, ""},
      {"screens/NEW.ANS", kWrite, "screens/NEW.ANS", false, 0, 0, nullptr},
      // Anything but a regular file is there, and does not open: a pipe
      // (for writing, with no reader, the open itself refuses), a folder.
      {"screens/pipe", kRead, "screens/pipe", true, 0, kNotRegularFile, nullptr},
      {"screens/pipe", kWrite, "screens/pipe", true, 0, kNotRegularFile, nullptr},
      {"screens/folder", kRead, "screens/folder", true, 0, kNotRegularFile, nullptr},
      {"screens/folder", kWrite, "screens/folder", true, 0, kNotRegularFile, nullptr},
      {"screens/", kRead, "screens/", true, 0, kNotRegularFile, nullptr},
      // The run's own links are followed, to their end.
      {"screens/link", kRead, "screens/tvx.ans", true, 0, 0, "screen"},
      {"screens/dangling", kWrite, "screens/gone.ans", false, 0, 0, nullptr},
      // Empty and "." parts are shown as neither walk takes them: not at all.
      {".//screens/./tvx.ans", kLook, "screens/tvx.ans", true, 0, 0, nullptr},
      {"screens//.//tvx.ans", kRead, "screens/tvx.ans", true, 0, 0, "screen"},
      {".//screens/./", kRead, "screens/", true, 0, kNotRegularFile, nullptr},
  };
  // Each walk the same whether the kernel opens a link-free folder path in
  // one call (openat2) or the walk goes part by part.
  SystemCalls part_by_part = RealSystemCalls();
  part_by_part.openat2 = [](int, const char*, const struct open_how*) {
    errno = ENOSYS;
    return -1;
  };
  for (const bool one_call : {true, false}) {
    const ScopedSystemCalls scoped(one_call ? RealSystemCalls() : part_by_part);
    for (const Case& c : cases) {
      const std::string what = std::string(one_call ? "" : "part by part: ") + c.path +
                               (c.want == kLook   ? " looked at"
                                : c.want == kRead ? " read"
                                                  : " written");
      const Walker walker;
      Walked w = c.want == kLook ? walker.Walk(AT_FDCWD, "", dir / c.path)
                                 : walker.OpenFile(AT_FDCWD, "", dir / c.path,
                                                   c.want == kRead ? O_RDONLY : O_WRONLY);
      EXPECT_EQ(w.shown, dir / c.shown) << what;
      EXPECT_EQ(w.exists, c.exists) << what;
      EXPECT_EQ(w.folder_missing, c.folder_missing) << what;
      EXPECT_EQ(w.open_error, c.open_error) << what;
      ASSERT_EQ(w.file.valid(), c.bytes != nullptr) << what;
      if (c.bytes != nullptr) {
        char buffer[16] = {};
        EXPECT_EQ(::pread(w.file.get(), buffer, sizeof buffer, 0),
                  c.want == kRead ? static_cast<ssize_t>(std::strlen(c.bytes)) : -1)
            << what;
        if (c.want == kRead) {
          EXPECT_STREQ(buffer, c.bytes) << what;
        }
        EXPECT_TRUE(S_ISREG(w.st.st_mode)) << what;
      }
    }
  }
  EXPECT_EQ(FindPath("tvx-no-such-name"), "tvx-no-such-name");
  EXPECT_EQ(FindPath(""), "");
}

// The owner rules, as any account: the table says the run is uid 1000
// and gives chosen files other owners (by inode), so no root is needed.
class FakeOwners {
 public:
  static constexpr uid_t kSelf = 1000;
  FakeOwners() : scoped_(Table()) {}
  ~FakeOwners() { owners().clear(); }
  static void Own(const std::string& path, uid_t uid, gid_t gid = 0) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    owners()[st.st_ino] = {uid, gid};
  }

 private:
  static std::map<ino_t, std::pair<uid_t, gid_t>>& owners() {
    static std::map<ino_t, std::pair<uid_t, gid_t>> map;
    return map;
  }
  static void Rewrite(struct stat* st) {
    const auto it = owners().find(st->st_ino);
    st->st_uid = it == owners().end() ? kSelf : it->second.first;
    st->st_gid = it == owners().end() ? kSelf : it->second.second;
  }
  static SystemCalls Table() {
    SystemCalls calls = RealSystemCalls();
    calls.geteuid = [] { return kSelf; };
    calls.getpwuid_r = [](uid_t, passwd*, char*, size_t, passwd** found) {
      *found = nullptr;  // no names: messages say "uid N", whatever the machine has
      return 0;
    };
    calls.getgrgid_r = [](gid_t, group*, char*, size_t, group** found) {
      *found = nullptr;
      return 0;
    };
    // Nor from the machine's account files: NSS, above, answers.
    calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
      if (std::string_view(name) == "/etc/nsswitch.conf") {
        errno = ENOENT;
        return -1;
      }
      return RealSystemCalls().openat(folder, name, flags, mode);
    };
    calls.fstat = [](int fd, struct stat* st) {
      const int rc = RealSystemCalls().fstat(fd, st);
      if (rc == 0) Rewrite(st);
      return rc;
    };
    calls.fstatat = [](int folder, const char* name, struct stat* st, int flags) {
      const int rc = RealSystemCalls().fstatat(folder, name, st, flags);
      if (rc == 0) Rewrite(st);
      return rc;
    };
    calls.openat2 = [](int, const char*, const struct open_how*) {
      errno = ENOSYS;  // part by part, so every part is looked at
      return -1;
    };
    return calls;
  }
  ScopedSystemCalls scoped_;
};

// The message of the failure a walk ends with, or "" when it ends.
std::string Refusal(const Walker& walker, const std::string& path) {
  try {
    walker.Walk(AT_FDCWD, "", path);
  } catch (const Failure& f) {
    return std::to_string(f.number()) + " " + f.reason();
  }
  return "";
}

TEST(PathWalk, FollowsOnlyTheRunsOwnLinksAndRoots) {
  TempDir dir;
  WriteAll(dir / "target", "");
  for (const char* link : {"own", "roots", "others"}) {
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / link).c_str()), 0);
  }
  FakeOwners fake;
  FakeOwners::Own(dir / "roots", 0);
  FakeOwners::Own(dir / "others", 2000);
  const Walker walker;
  EXPECT_EQ(Refusal(walker, dir / "own"), "");
  EXPECT_EQ(Refusal(walker, dir / "roots"), "");
  EXPECT_EQ(
      Refusal(walker, dir / "others"),
      "5 " + dir / "others" +
          " is a link of uid 2000's; a run as uid 1000 follows only its own links and root's");
  const Walked own = walker.Walk(AT_FDCWD, "", dir / "own");
  EXPECT_TRUE(own.exists);
  EXPECT_EQ(own.shown, dir / "target");
}

TEST(PathWalk, ARunThatStaysRootTakesOnlyWhatNoOtherAccountCanSteer) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::string refusal;  // after "unsafe for a run as root: " and the part; "" none
  };
  const Case cases[] = {
      {"root's folders and file", [](const TempDir&) {}, ""},
      {"a folder of another account's",
       [](const TempDir& d) { FakeOwners::Own(d / "board", 2000); },
       "board belongs to uid 2000; run tvx as uid 2000"},
      {"a folder every account may write",
       [](const TempDir& d) { ::chmod((d / "board").c_str(), 0777); },
       "board may be written by every account; run tvx as the account that owns the board"},
      {"a sticky folder every account may write",
       [](const TempDir& d) { ::chmod((d / "board").c_str(), 01777); }, ""},
      {"a folder a group may write",
       [](const TempDir& d) {
         ::chmod((d / "board").c_str(), 0775);
         FakeOwners::Own(d / "board", 0, 4242);
       },
       "board may be written by group gid 4242; run tvx as the account that owns the board"},
      {"a link of another account's",
       [](const TempDir& d) {
         EXPECT_EQ(::symlink("board", (d / "via").c_str()), 0);
         FakeOwners::Own(d / "via", 2000);
       },
       "via belongs to uid 2000; run tvx as uid 2000"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir((dir / "board").c_str(), 0755);
    WriteAll(dir / "board/CONFIG.BBS", "");
    FakeOwners fake;
    // Everything root's but what the case gives away.
    for (std::string p = dir.path(); p.size() > 1; p = p.substr(0, p.rfind('/'))) {
      FakeOwners::Own(p, 0);
    }
    FakeOwners::Own("/", 0);
    FakeOwners::Own(dir / "board", 0);
    FakeOwners::Own(dir / "board/CONFIG.BBS", 0);
    c.setup(dir);
    const std::string path = ::access((dir / "via").c_str(), F_OK) == 0 ? dir / "via/CONFIG.BBS"
                                                                        : dir / "board/CONFIG.BBS";
    const std::string refusal = Refusal(Walker(Trust::kRootOnly), path);
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_TRUE(refusal.starts_with("5 unsafe for a run as root: ") &&
                  refusal.ends_with(c.refusal))
          << c.name << ": " << refusal;
    }
  }
}

// Opens that start from "/" or the current folder, counted through the
// call table: a walk from a held folder makes none.
int g_opens = 0;
Walked WalkCounting(const Walker& walker, const std::string& path) {
  SystemCalls calls = RealSystemCalls();
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    if (folder == AT_FDCWD || name[0] == '/') ++g_opens;
    return RealSystemCalls().openat(folder, name, flags, mode);
  };
  calls.openat2 = [](int folder, const char* name, const struct open_how* how) {
    if (folder == AT_FDCWD || name[0] == '/') ++g_opens;
    return RealSystemCalls().openat2(folder, name, how);
  };
  const ScopedSystemCalls scoped(calls);
  return walker.Walk(AT_FDCWD, "", path);
}

// A run's walks share the folders they have opened: a later walk starts
// from the deepest one held, and ends where a fresh walk would, as the same
// file under the same name. A folder reached through a link is not held
// (its path does not name it), nor does one held by the kOwnAndRoot rules
// serve a run that stays root.
TEST(PathWalk, ALaterWalkStartsFromTheDeepestFolderHeld) {
  TempDir dir;
  ::mkdir((dir / "bbs").c_str(), 0755);
  ::mkdir((dir / "bbs/Data").c_str(), 0755);
  ::mkdir((dir / "art").c_str(), 0755);
  WriteAll(dir / "bbs/Data/user.lst", "users");
  WriteAll(dir / "art/tvx.ans", "art");
  EXPECT_EQ(::symlink("../art", (dir / "bbs/screens").c_str()), 0);
  WriteAll(dir / "bbs/CONFIG.BBS", "config");
  const struct {
    const char* name;
    std::string held;  // walked first, as a folder
    std::string path;  // then this
    bool from_held;    // the second walk starts from the held folder
  } kCases[] = {
      {"a file below the held folder", dir / "bbs/", dir / "bbs/DATA/USER.LST", true},
      {"a file in it", dir / "bbs/", dir / "bbs/CONFIG.BBS", true},
      {"asked as the first walk found it", dir / "BBS/", dir / "bbs/Data/user.lst", true},
      {"a path that only shares part of a name", dir / "bbs/", dir / "bbsx/USER.LST", false},
      {"through a link, not held", dir / "bbs/screens/", dir / "bbs/screens/TVX.ANS", false},
  };
  for (const auto& c : kCases) {
    WalkCache cache;
    const Walker walker(Trust::kOwnAndRoot, &cache);
    const Walked held = walker.WalkFolder(AT_FDCWD, "", c.held);
    ASSERT_EQ(held.folder_missing, 0) << c.name;
    g_opens = 0;
    const Walked later = WalkCounting(walker, c.path);
    const int opens = g_opens;
    g_opens = 0;
    const Walked fresh = WalkCounting(Walker(), c.path);
    const int fresh_opens = g_opens;
    EXPECT_EQ(later.shown, fresh.shown) << c.name;
    EXPECT_EQ(later.exists, fresh.exists) << c.name;
    EXPECT_EQ(later.st.st_ino, fresh.st.st_ino) << c.name;
    EXPECT_EQ(later.other_case, fresh.other_case) << c.name;
    // A walk from "/" opens "/" or its whole folder path from there (one
    // call either way; where openat2 is missing, the run's table knows it).
    EXPECT_GT(fresh_opens, 0) << c.name;
    if (c.from_held) {
      EXPECT_EQ(opens, 0) << c.name;
    } else {
      EXPECT_GT(opens, 0) << c.name;
    }
  }
  // The rules of a run that stays root are not met by a folder held under
  // the others: it is walked again, part by part, and refused as then.
  if (::geteuid() == 0) {
    WalkCache cache;
    Walker(Trust::kOwnAndRoot, &cache).WalkFolder(AT_FDCWD, "", dir / "bbs/");
    ::chmod(dir.path().c_str(), 0777);  // a folder above it any account may write
    int failure = 0;
    try {
      Walker(Trust::kRootOnly, &cache).Walk(AT_FDCWD, "", dir / "bbs/CONFIG.BBS");
    } catch (const Failure& f) {
      failure = f.number();
    }
    EXPECT_EQ(failure, 5);
  }
}

// A kernel without openat2: asked once in a run, then every walk goes part
// by part, to the same end.
TEST(PathWalk, AKernelWithoutOpenat2IsAskedOnceARun) {
  TempDir dir;
  ::mkdir((dir / "bbs").c_str(), 0755);
  ::mkdir((dir / "data").c_str(), 0755);
  WriteAll(dir / "data/USER.LST", "");
  static int asked = 0;
  asked = 0;
  SystemCalls calls = RealSystemCalls();
  calls.openat2 = [](int, const char*, const struct open_how*) {
    ++asked;
    errno = ENOSYS;
    return -1;
  };
  const ScopedSystemCalls scoped(calls);
  WalkCache cache;
  const Walker walker(Trust::kOwnAndRoot, &cache);
  EXPECT_EQ(walker.WalkFolder(AT_FDCWD, "", dir / "bbs/").shown, dir / "bbs/");
  EXPECT_EQ(walker.Walk(AT_FDCWD, "", dir / "data/USER.LST").shown, dir / "data/USER.LST");
  EXPECT_TRUE(walker.Walk(AT_FDCWD, "", dir / "data/USER.LST").exists);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace tvx
