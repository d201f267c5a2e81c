// Every file operation of tvx and of the editor's save, made to fail at
// each call a run reaches: the run ends as documented and nothing is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ansi/html_page.h"
#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "console/console.h"
#include "console/headless_terminal.h"
#include "console/line_terminal.h"
#include "editor/configurator.h"
#include "generator/statistics_run.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/appended_line.h"
#include "runtime/files/bounded_lock.h"
#include "runtime/kernel/signals.h"
#include "runtime/output/run_reported.h"
#include "runtime/process/account_switch.h"
#include "tests/support/board.h"
#include "tests/support/fault_injector.h"

namespace tvx::testing {
namespace {

constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EROFS, ENOENT, EINTR, 0 /* short transfer */};

// Every fault for every call that a clean run made: each errno on every
// operation, and short transfers on reads and writes. Prints the number of
// injection points and cases for program.
void Sweep(const char* program, const std::array<int, kOpCount>& counts,
           const std::function<void(const Fault&, const std::string&)>& each) {
  int points = 0;
  int cases = 0;
  for (int op = 0; op < kOpCount; ++op) {
    points += counts[op];
    const bool transfer = op == static_cast<int>(Op::read) || op == static_cast<int>(Op::write);
    // These cannot fail.
    if (op == static_cast<int>(Op::geteuid) || op == static_cast<int>(Op::umask)) continue;
    for (int nth = 1; nth <= counts[op]; ++nth) {
      for (const int err : kErrors) {
        if (err == 0 && !transfer) continue;
        const Fault fault{static_cast<Op>(op), nth, err};
        each(fault, std::string(OpName(fault.op)) + " #" + std::to_string(nth) + " " +
                        (err == 0 ? "short" : std::to_string(err)));
        ++cases;
      }
    }
  }
  std::printf("%s: %d injection points, %d cases\n", program, points, cases);
}

// The exit statuses a failure of err may give; ENOENT is 3 when a folder
// on the path is missing.
std::set<int> StatusesFor(int err) {
  std::set<int> statuses = {ErrorNumber(err)};
  if (err == ENOENT) statuses.insert(3);
  return statuses;
}

// Runs body in dir as a program would, under fault; returns its exit
// status and the calls it made.
using Outcome = Injected;

Outcome RunIn(const std::string& dir, Fault fault, const std::function<void()>& body,
              Fault second = {}) {
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(::chdir(dir.c_str()), 0);
  const Outcome outcome = RunInjected(fault, second, body);
  EXPECT_EQ(::fchdir(back), 0);
  ::close(back);
  return outcome;
}

// One run of tvx, in this process, on the board at root (with its closing
// slash), with calls in force: the console on /dev/null, mode and the
// files for the web site as given.
Outcome RunWithCalls(const std::string& root, const SystemCalls& calls,
                     RunMode mode = RunMode::kWrite, const FigureFiles& figures = {}) {
  const int null = ::open("/dev/null", O_WRONLY);
  LineTerminal terminal(null, false, false);
  Console console(terminal);
  console.Open();
  Outcome outcome;
  {
    const ScopedSystemCalls scoped(calls);
    outcome = RunIn(root, {}, [&] {
      HostPaths paths(root + "bbs/");
      StatisticsRun(console, paths, OpenBoardFolder(paths.BbsFolder()), mode, figures);
    });
  }
  ::close(null);
  return outcome;
}

// A board for the sweeps, with a run of tvx on it under a fault.
// With lower_case, every file is named in lower case, as one DOS emulator
// names the files it makes: then each look-up reads its folder.
class SweepBoard {
 public:
  explicit SweepBoard(bool lower_case = false) {
    board.SetUsers({{"609", 1}, {"609-1", 1}, {"215", 1}, {"609", 0}, {"(609)", 3}});
    board.SetTemplate("|LC of |TU local, |LP%\r\n\x1aSAUCE");
    if (lower_case) {
      for (auto& [upper, lower] : names_) {
        const std::string from = upper;
        lower = from.substr(0, from.rfind('/') + 1);
        for (size_t i = lower.size(); i < from.size(); ++i)
          lower += static_cast<char>(std::tolower(from[i]));
        ::rename(board.Path(from).c_str(), board.Path(lower).c_str());
      }
    }
    inputs_before = Inputs();
  }
  std::string Name(const std::string& upper) const { return board.Path(names_.at(upper)); }
  std::string Inputs() const {
    return ReadAll(Name("TVX.CFG")) + ReadAll(Name("bbs/CONFIG.BBS")) +
           ReadAll(Name("data/USER.LST")) + ReadAll(Name("screens/TVXFRAME.ANS"));
  }
  // A run over the previous screen.
  // A run over the previous screen, which has an extended attribute of its
  // own (as an ACL would be), so that its carrying over is swept too.
  Outcome Run(Fault fault, Fault second = {}) {
    WriteAll(Screen(), kPrevious);
    EXPECT_EQ(::setxattr(Screen().c_str(), "user.board", "main", 4, 0), 0);
    return RunTvx(fault, second);
  }
  // The screen's attribute, old screen or new.
  std::string Attribute() const {
    char value[16] = {};
    const ssize_t n = ::getxattr(Screen().c_str(), "user.board", value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
  }
  Outcome RunTvx(Fault fault, Fault second = {}) {
    const int null = ::open("/dev/null", O_WRONLY);
    LineTerminal terminal(null, false, false);
    Console console(terminal);
    console.Open();
    // As root, the board is root's: the run stays root and trusts only
    // root's folders, links and steering files, as tvx does.
    const Outcome outcome = RunIn(
        board.root(), fault, [&] { StatisticsRun(console, board.Path("bbs/")); }, second);
    ::close(null);
    return outcome;
  }
  std::string Screen() const { return Name("screens/TVX.ANS"); }
  std::string ScreenBytes() const { return ReadAll(Screen()); }
  std::vector<std::string> Files() const { return board.ScreenFiles(); }
  std::vector<std::string> ExpectedFiles() const {
    std::vector<std::string> files = {names_.at("screens/TVX.ANS").substr(8),
                                      names_.at("screens/TVXFRAME.ANS").substr(8)};
    std::sort(files.begin(), files.end());
    return files;
  }

  static constexpr const char* kPrevious = "previous screen";
  static constexpr const char* kGood = "1 of 3 local, 33%\r\n";
  Board board;
  std::string inputs_before;

 private:
  std::map<std::string, std::string> names_ = {{"TVX.CFG", "TVX.CFG"},
                                               {"bbs/CONFIG.BBS", "bbs/CONFIG.BBS"},
                                               {"data/USER.LST", "data/USER.LST"},
                                               {"screens/TVXFRAME.ANS", "screens/TVXFRAME.ANS"},
                                               {"screens/TVX.ANS", "screens/TVX.ANS"}};
};

const std::vector<std::string> kScreenFiles = {"TVX.ANS", "TVXFRAME.ANS"};

// What the calls of a clean run were for, by their place in the run's
// order of calls: after which faults status 0 is right, and where 255 (an
// input that does not open) is.
struct CallMap {
  std::vector<Op> trace;  // every call, in order
  // Closes whose failure costs nothing: of O_PATH descriptors, and of the
  // old screen, opened to be looked at and never written through.
  std::set<int> path_closes;
  int inputs_end = 0;     // the last call that opens CONFIG.BBS, TVX.CFG or USER.LST
  int cleanup_begin = 0;  // the best-effort clean-up of left-over temporary files
  int cleanup_end = 0;
  int renamed = 0;  // the rename that puts the new screen in place; 0 in place
  // The open of the screen's folder for the board's lock: a folder that
  // may not be listed (EACCES) has none, and the run goes on.
  int board_lock_open = 0;

  // The place of the nth call of op.
  int Position(Op op, int nth) const {
    for (size_t i = 0; i < trace.size(); ++i) {
      if (trace[i] == op && --nth == 0) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  // Whether the run must end with 0 after fault, its call at place at: it
  // falls back, or the fault comes after the new screen is in place, or in
  // the clean-up that is best effort.
  bool ZeroIsRight(const Fault& fault, int at) const {
    switch (fault.op) {
      case Op::mmap:       // the read path instead
      case Op::madvise:    // advice only
      case Op::openat2:    // part by part instead
      case Op::fsetxattr:  // rewritten in place, keeping every attribute
      case Op::fstatvfs:   // room asked ahead: the writes themselves tell
        return true;
      case Op::faccessat:  // a folder that may not be written: in place
        return fault.err == EACCES;
      case Op::openat:
        if (at == board_lock_open && fault.err == EACCES) return true;
        break;
      case Op::close:
        if (path_closes.count(at) != 0) return true;
        break;
      default:
        break;
    }
    return (renamed != 0 && at > renamed) || (at > cleanup_begin && at < cleanup_end);
  }
  // The statuses a failure of err at place at may give.
  bool Allowed(int err, int at, int status) const {
    return StatusesFor(err).count(status) != 0 || (status == 255 && at <= inputs_end);
  }
};

// A table under the fault injector that fills in a CallMap as a run makes
// its calls.
CallMap* g_map = nullptr;
std::map<int, int> g_flags;   // of each open descriptor
std::map<int, int> g_opened;  // the place of each open descriptor's open
int g_read_write_opens = 0;
int g_last_listing = 0;
int g_last_listing_close = 0;

SystemCalls Recording(CallMap& map) {
  g_map = &map;
  g_flags.clear();
  g_opened.clear();
  g_read_write_opens = 0;
  g_last_listing = 0;
  g_last_listing_close = 0;
  SystemCalls calls = RealSystemCalls();
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    const int at = FaultInjector::Position();
    const int fd = RealSystemCalls().openat(folder, name, flags, mode);
    if (fd < 0) return fd;
    g_flags[fd] = flags;
    g_opened[fd] = at;
    if ((flags & O_ACCMODE) == O_RDWR && (flags & O_CREAT) == 0 && ++g_read_write_opens == 3) {
      g_map->inputs_end = at + 1;  // USER.LST, and the fstat of what opened
    }
    if ((flags & O_DIRECTORY) != 0 && std::string(name) == ".") g_last_listing = at;
    if ((flags & O_CREAT) != 0 && g_map->cleanup_end == 0) {
      g_map->cleanup_begin = g_last_listing - 1;
      g_map->cleanup_end = at;
    }
    return fd;
  };
  calls.openat2 = [](int folder, const char* name, const struct open_how* how) {
    const int fd = RealSystemCalls().openat2(folder, name, how);
    if (fd >= 0) g_flags[fd] = O_PATH;
    return fd;
  };
  calls.write = [](int fd, const void* buffer, size_t count) {
    // In place, the clean-up is the last listing before the screen is
    // first written (opened write-only, without O_CREAT).
    if ((g_flags[fd] & O_ACCMODE) == O_WRONLY && (g_flags[fd] & O_CREAT) == 0 &&
        g_map->cleanup_end == 0 && g_last_listing > 0) {
      g_map->cleanup_begin = g_last_listing - 1;
      g_map->cleanup_end = g_last_listing_close + 1;
    }
    g_flags[fd] |= O_APPEND;  // marks it written
    return RealSystemCalls().write(fd, buffer, count);
  };
  calls.close = [](int fd) {
    const int flags = g_flags[fd];
    const bool looked_at = (flags & O_ACCMODE) == O_WRONLY && (flags & (O_CREAT | O_APPEND)) == 0;
    // A listing already read: its close costs nothing either.
    const bool listing = (flags & O_DIRECTORY) != 0 && (flags & O_PATH) == 0;
    if (listing) g_last_listing_close = FaultInjector::Position();
    if ((flags & O_PATH) != 0 || looked_at || listing) {
      g_map->path_closes.insert(FaultInjector::Position());
    }
    g_flags.erase(fd);
    return RealSystemCalls().close(fd);
  };
  calls.flock = [](int fd, int operation) {
    if ((g_flags[fd] & O_DIRECTORY) != 0 && g_map->board_lock_open == 0) {
      g_map->board_lock_open = g_opened[fd];
    }
    return RealSystemCalls().flock(fd, operation);
  };
  calls.renameat = [](int from, const char* a, int to, const char* b) {
    g_map->renamed = FaultInjector::Position();
    return RealSystemCalls().renameat(from, a, to, b);
  };
  return calls;
}

// A clean run of run() under the recording table: its status and map.
CallMap MapCleanRun(const std::function<Outcome(Fault)>& run, Outcome& outcome) {
  CallMap map;
  {
    const ScopedSystemCalls recording(Recording(map));
    outcome = run({});
  }
  g_map = nullptr;
  map.trace = outcome.trace;
  return map;
}

// With mapped false every mmap fails, as on a file system without it: the
// census takes the read path.
void SweepTvx(bool lower_case, bool mapped = true) {
  SweepBoard b(lower_case);
  const char* program = lower_case ? "tvx, lower-case names" : mapped ? "tvx" : "tvx, read path";
  const Fault no_mmap = mapped ? Fault{} : Fault{Op::mmap, -1, ENODEV};
  Outcome clean;
  const CallMap map = MapCleanRun([&](Fault) { return b.Run({}, no_mmap); }, clean);
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(b.ScreenBytes(), SweepBoard::kGood);
  ASSERT_GT(map.inputs_end, 0);
  ASSERT_GT(map.renamed, map.cleanup_end);

  Sweep(program, clean.calls, [&](const Fault& fault, const std::string& label) {
    const Outcome outcome = b.Run(fault, no_mmap);
    const std::string what = label + " -> " + std::to_string(outcome.status);
    const int at = map.Position(fault.op, fault.nth);
    ASSERT_TRUE(outcome.fired) << what;
    EXPECT_EQ(b.Inputs(), b.inputs_before) << what;  // the inputs are never written
    const bool false_absence =
        (fault.op == Op::fstatat || fault.op == Op::getdents64 || fault.op == Op::openat) &&
        fault.err == ENOENT;
    // Whoever may read the screen still may; unless a false "not there"
    // made the run take the screen for a new one.
    if (!false_absence) {
      EXPECT_EQ(b.Attribute(), "main") << what;
    }
    if (b.Files() != b.ExpectedFiles()) {
      // Only a false "not there" leaves another file: just after the
      // temporary file was made, the run takes it as removed by another
      // run's clean-up (the next run in the folder removes it); in a look-up
      // it writes the screen under the name TVX.CFG spells, as for a board
      // without one.
      EXPECT_TRUE(false_absence) << what;
      const std::vector<std::string> expected = b.ExpectedFiles();
      for (const std::string& f : b.Files()) {
        if (std::find(expected.begin(), expected.end(), f) == expected.end() &&
            f.rfind(".tvx", 0) != 0) {
          ::unlink(b.board.Screen(f).c_str());
        }
      }
      EXPECT_EQ(b.Run({}).status, 0) << what;
      EXPECT_EQ(b.Files(), b.ExpectedFiles()) << what;
      return;
    }
    // Status 0 always means the new screen is in place; a failure status
    // always means the previous one is. Interrupted calls and short
    // transfers are continued, never reported; any other fault is
    // reported, but where the run falls back or the screen is in place.
    if (fault.err == EINTR || fault.err == 0) {
      EXPECT_EQ(outcome.status, 0) << what;
    } else if (!map.ZeroIsRight(fault, at) && !false_absence) {
      EXPECT_NE(outcome.status, 0) << what << " (call " << at << ")";
    }
    if (outcome.status == 0) {
      EXPECT_EQ(b.ScreenBytes(), SweepBoard::kGood) << what;
    } else {
      EXPECT_EQ(b.ScreenBytes(), SweepBoard::kPrevious) << what;
      EXPECT_TRUE(map.Allowed(fault.err, at, outcome.status)) << what << " (call " << at << ")";
    }
  });
}

TEST(FaultInjection, TvxEndsAsDocumentedAndLosesNothing) { SweepTvx(false); }
TEST(FaultInjection, TvxOnTheReadPathEndsAsDocumentedAndLosesNothing) { SweepTvx(false, false); }

// Every name found by reading its folder: a folder read that fails ends
// the run as documented, with nothing lost.
TEST(FaultInjection, TvxOnLowerCaseNamesEndsAsDocumentedAndLosesNothing) { SweepTvx(true); }

// USER.LST cut short while it is mapped, by the board's maintenance: the
// run ends as on a record read short, with the previous screen and no
// temporary file. The cut is made through the seam, just after the mapping.
TEST(FaultInjection, TvxWhenTheListIsCutShortWhileMapped) {
  SweepBoard b;
  std::vector<User> users(20, User{"215-555-0100", 1});
  b.board.SetUsers(users);
  static std::string list;
  list = b.board.Path("data/USER.LST");
  SystemCalls calls = RealSystemCalls();
  calls.mmap = [](void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    void* window = RealSystemCalls().mmap(address, length, protection, flags, fd, offset);
    EXPECT_EQ(::truncate(list.c_str(), 2389 * 5), 0);
    return window;
  };
  Outcome outcome;
  {
    const ScopedSystemCalls scoped(calls);
    outcome = b.Run({});
  }
  EXPECT_EQ(outcome.status, 100);
  EXPECT_EQ(b.ScreenBytes(), SweepBoard::kPrevious);
  EXPECT_EQ(b.Files(), kScreenFiles);
}

// A read-only file system gives 150, whether the screen is there already
// (it does not open for writing) or is new (its temporary file cannot be
// made).
TEST(FaultInjection, TvxOnAReadOnlyFileSystem) {
  SweepBoard b;
  WriteAll(b.Screen(), SweepBoard::kPrevious);
  SystemCalls writes = RealSystemCalls();
  writes.openat = [](int folder, const char* name, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) == O_WRONLY) {
      errno = EROFS;
      return -1;
    }
    return RealSystemCalls().openat(folder, name, flags, mode);
  };
  {
    const ScopedSystemCalls scoped(writes);
    EXPECT_EQ(b.RunTvx({}).status, 150);
  }
  EXPECT_EQ(b.ScreenBytes(), SweepBoard::kPrevious);
  ::unlink(b.Screen().c_str());
  SystemCalls calls = RealSystemCalls();
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0) {
      errno = EROFS;
      return -1;
    }
    return RealSystemCalls().openat(folder, name, flags, mode);
  };
  int status = 0;
  {
    const ScopedSystemCalls scoped(calls);
    status = b.RunTvx({}).status;
  }
  EXPECT_EQ(status, 150);
  EXPECT_EQ(b.Files(), std::vector<std::string>{"TVXFRAME.ANS"});
}

// A failed write of the screen, and the removal of its temporary file
// failing too: the run reports the write, the previous screen stays, and
// the temporary file left is removed by the next run.
TEST(FaultInjection, TvxWhenTheTemporaryFileCannotBeRemoved) {
  SweepBoard b;
  for (const int err : kErrors) {
    if (err == 0) continue;
    const Outcome outcome = b.Run({Op::write, 1, ENOSPC}, {Op::unlinkat, 1, err});
    const std::string what =
        "unlink " + std::to_string(err) + " -> " + std::to_string(outcome.status);
    EXPECT_EQ(outcome.status, 101) << what;
    EXPECT_EQ(b.ScreenBytes(), SweepBoard::kPrevious) << what;
    EXPECT_EQ(b.Inputs(), b.inputs_before) << what;
    if (err == EINTR) {
      EXPECT_EQ(b.Files(), kScreenFiles) << what;
    }
    EXPECT_EQ(b.Run({}).status, 0) << what;
    EXPECT_EQ(b.Files(), kScreenFiles) << what;
  }
}

// Another account turns the screen or the template into a link to a
// secret file just before the run opens it: the open itself meets the
// link, which is followed only by the link rules, so the secret is neither
// written nor copied into the screen, and the previous screen stays.
TEST(FaultInjection, ANameTurnedIntoALinkBeforeItsOpenLeadsNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another account's needs root to make";
  for (const char* name : {"TVX.ANS", "TVXFRAME.ANS"}) {
    SweepBoard b;
    static std::string swapped, secret;
    swapped = name;
    secret = b.board.Path("secret");
    WriteAll(secret, "root's own\n");
    SystemCalls calls = RealSystemCalls();
    calls.openat = [](int folder, const char* at, int flags, mode_t mode) {
      if (at == swapped && (flags & O_PATH) == 0) {
        ::unlinkat(folder, at, 0);
        EXPECT_EQ(::symlinkat(secret.c_str(), folder, at), 0);
        EXPECT_EQ(::fchownat(folder, at, 65534, 65534, AT_SYMLINK_NOFOLLOW), 0);
      }
      return RealSystemCalls().openat(folder, at, flags, mode);
    };
    WriteAll(b.Screen(), SweepBoard::kPrevious);
    Outcome outcome;
    {
      const ScopedSystemCalls scoped(calls);
      outcome = b.RunTvx({});
    }
    EXPECT_EQ(outcome.status, 5) << name;
    EXPECT_EQ(ReadAll(secret), "root's own\n") << name;
    if (swapped == "TVXFRAME.ANS") {
      EXPECT_EQ(b.ScreenBytes(), SweepBoard::kPrevious);
    }
  }
}

// The page and the picture are drawn by the run itself, in the folder its
// walk checked before anything was written: a link swapped into their
// path once the screen is in place (what a later step that walked the
// name again would follow) leads nowhere, and they are the cells of the
// screen just written.
TEST(FaultInjection, ALinkSwappedInAfterTheScreenLeadsThePageAndPictureNowhere) {
  Board board;
  board.SetUsers(std::vector<User>(30, User{"609-555", 1}));
  static std::string web, held, elsewhere;
  web = board.Path("web");
  held = board.Path("web.held");
  TempDir outside;
  elsewhere = outside.path();
  ASSERT_EQ(::mkdir(web.c_str(), 0755), 0);
  SystemCalls calls = RealSystemCalls();
  calls.renameat = [](int from, const char* old_name, int to, const char* new_name) {
    const int done = RealSystemCalls().renameat(from, old_name, to, new_name);
    if (done == 0 && std::string(new_name) == "TVX.ANS") {
      EXPECT_EQ(::rename(web.c_str(), held.c_str()), 0);
      EXPECT_EQ(::symlink(elsewhere.c_str(), web.c_str()), 0);
    }
    return done;
  };
  FigureFiles figures;
  figures[OutputId::kPage] = web + "/screen.html";
  figures[OutputId::kPicture] = web + "/screen.png";
  const bool pictures = CanMakePictures();
  if (!pictures) figures[OutputId::kPicture].reset();
  const Outcome outcome = RunWithCalls(board.root(), calls, RunMode::kWrite, figures);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outside.List(), std::vector<std::string>{});
  const std::string screen = ReadAll(board.Screen("TVX.ANS"));
  PcScreen cells;
  cells.Feed(screen);
  EXPECT_EQ(ReadAll(held + "/screen.html"), HtmlPage(cells.cells(), "TVX.ANS"));
  if (pictures) {
    std::string why;
    EXPECT_EQ(ReadAll(held + "/screen.png"), PicturePng(cells.cells(), why));
  }
}

// The screen with a second hard link is rewritten in place, the one path
// that is not atomic: a failure leaves the previous screen or a part of the
// new one, never a temporary file, and both names stay one file.
TEST(FaultInjection, TvxRewritingInPlace) {
  SweepBoard b;
  const std::string screen = b.board.Screen("TVX.ANS");
  const std::string link = b.board.Path("TVX-LINK.ANS");
  // A run with the screen linked a second time (SweepBoard::Run writes the
  // previous screen through the name, which keeps the link); what the
  // second name shows comes back with the outcome.
  auto linked_run = [&](Fault fault) {
    WriteAll(screen, SweepBoard::kPrevious);
    EXPECT_EQ(::link(screen.c_str(), link.c_str()), 0);
    const Outcome outcome = b.Run(fault);
    const std::string through_link = ReadAll(link);
    ::unlink(link.c_str());
    return std::pair{outcome, through_link};
  };
  Outcome clean;
  const CallMap map = MapCleanRun([&](Fault) { return linked_run({}).first; }, clean);
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(map.renamed, 0);
  ASSERT_EQ(b.ScreenBytes(), SweepBoard::kGood);
  ASSERT_GT(clean.calls[static_cast<int>(Op::ftruncate)], 0);  // it took the in-place path

  Sweep("tvx in place", clean.calls, [&](const Fault& fault, const std::string& label) {
    const auto [outcome, through_link] = linked_run(fault);
    const std::string what = label + " -> " + std::to_string(outcome.status);
    // Still one file; unless a false "not there" made the run write a new
    // screen, as it would for a screen that had gone.
    if (!(fault.op == Op::fstatat && fault.err == ENOENT)) {
      EXPECT_EQ(through_link, b.ScreenBytes()) << what;
    }
    ASSERT_TRUE(outcome.fired) << what;
    EXPECT_EQ(b.Inputs(), b.inputs_before) << what;
    EXPECT_EQ(b.Files(), kScreenFiles) << what;
    const int at = map.Position(fault.op, fault.nth);
    if (fault.err == EINTR || fault.err == 0) {
      EXPECT_EQ(outcome.status, 0) << what;
    } else if (!map.ZeroIsRight(fault, at) &&
               !((fault.op == Op::fstatat || fault.op == Op::openat) && fault.err == ENOENT)) {
      EXPECT_NE(outcome.status, 0) << what << " (call " << at << ")";
    }
    const std::string shown = b.ScreenBytes();
    if (outcome.status == 0) {
      EXPECT_EQ(shown, SweepBoard::kGood) << what;
    } else {
      EXPECT_TRUE(shown == SweepBoard::kPrevious ||
                  std::string(SweepBoard::kGood).starts_with(shown))
          << what << ": " << shown;
      EXPECT_TRUE(map.Allowed(fault.err, at, outcome.status)) << what;
    }
  });
}

// An attribute of the old screen that the new file may not take (a
// security label, say): the screen keeps its own by being rewritten in
// place, the same file with the new bytes and every attribute.
TEST(FaultInjection, TvxRewritesInPlaceWhenAnAttributeCannotBeCarried) {
  SweepBoard b;
  WriteAll(b.Screen(), SweepBoard::kPrevious);
  ASSERT_EQ(::setxattr(b.Screen().c_str(), "user.board", "main", 4, 0), 0);
  struct stat before {};
  ::stat(b.Screen().c_str(), &before);
  for (const int err : {EPERM, ENOTSUP, ENOSPC}) {
    EXPECT_EQ(b.RunTvx({Op::fsetxattr, 1, err}).status, 0) << err;
    struct stat after {};
    ::stat(b.Screen().c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << err;
    EXPECT_EQ(b.ScreenBytes(), SweepBoard::kGood) << err;
    char value[8] = {};
    EXPECT_EQ(::getxattr(b.Screen().c_str(), "user.board", value, sizeof value), 4) << err;
    EXPECT_EQ(b.Files(), kScreenFiles) << err;
  }
}

// In place, the screen is locked before it is truncated and stays locked
// through its sync: a second run waits for the first run's whole screen.
TEST(FaultInjection, TvxHoldsTheScreenLockedWhileRewritingInPlace) {
  SweepBoard b;
  WriteAll(b.Screen(), SweepBoard::kPrevious);
  ASSERT_EQ(::link(b.Screen().c_str(), b.board.Path("TVX-LINK.ANS").c_str()), 0);
  static std::string screen;
  static std::vector<std::string> seen;
  screen = b.Screen();
  seen.clear();
  // Whether another open of the screen can take the lock now.
  static const auto locked = [] {
    const int fd = ::open(screen.c_str(), O_RDONLY);
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
  };
  SystemCalls calls = RealSystemCalls();
  calls.ftruncate = [](int fd, off_t length) {
    seen.push_back(locked() ? "truncated locked" : "truncated unlocked");
    return RealSystemCalls().ftruncate(fd, length);
  };
  calls.fsync = [](int fd) {
    seen.push_back(locked() ? "synced locked" : "synced unlocked");
    return RealSystemCalls().fsync(fd);
  };
  Outcome outcome;
  {
    const ScopedSystemCalls scoped(calls);
    outcome = b.RunTvx({});
  }
  EXPECT_EQ(outcome.status, 0);
  // The new bytes synced before the cut, and the cut after it.
  EXPECT_EQ(seen, (std::vector<std::string>{"synced locked", "truncated locked", "synced locked"}));
  EXPECT_EQ(b.ScreenBytes(), SweepBoard::kGood);
}

// An in-place screen whose lock another process holds: the run and the
// check both end with 5, having tried within the same bound (the pauses
// go through the table, so the test waits for none of them).
TEST(FaultInjection, TheCheckFindsTheLockThatTheRunWouldMeet) {
  SweepBoard b;
  WriteAll(b.Screen(), SweepBoard::kPrevious);
  ASSERT_EQ(::link(b.Screen().c_str(), b.board.Path("TVX-LINK.ANS").c_str()), 0);
  const int holder = ::open(b.Screen().c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  static int pauses = 0;
  SystemCalls calls = RealSystemCalls();
  calls.nanosleep = [](const timespec*, timespec*) { return ++pauses, 0; };
  for (const RunMode mode : {RunMode::kCheck, RunMode::kWrite}) {
    pauses = 0;
    const Outcome outcome = RunWithCalls(b.board.root(), calls, mode);
    EXPECT_EQ(outcome.status, 5) << (mode == RunMode::kCheck ? "check" : "run");
    EXPECT_EQ(pauses, kLockTries - 1);
    EXPECT_EQ(b.ScreenBytes(), SweepBoard::kPrevious);
  }
  ::close(holder);
}

// A JSON with a second hard link is rewritten in place: up to its cut, a
// reader finds the new figures padded with blanks to the old length, never
// the new ones followed by the old file's tail; after it, the figures.
TEST(FaultInjection, AJsonRewrittenInPlaceIsNeverSeenPartial) {
  SweepBoard b;
  static std::string json;
  static std::string at_cut;
  json = b.board.Path("figures.json");
  at_cut.clear();
  const std::string old = "{\"old figures\":\"" + std::string(400, 'x') + "\"}\n";
  WriteAll(json, old);
  ASSERT_EQ(::link(json.c_str(), b.board.Path("figures-link.json").c_str()), 0);
  SystemCalls calls = RealSystemCalls();
  calls.ftruncate = [](int fd, off_t length) {
    if (at_cut.empty()) at_cut = ReadAll(json);
    return RealSystemCalls().ftruncate(fd, length);
  };
  FigureFiles figures;
  figures[OutputId::kJson] = json;
  const Outcome outcome = RunWithCalls(b.board.root(), calls, RunMode::kWrite, figures);
  EXPECT_EQ(outcome.status, 0);
  const std::string now = ReadAll(json);
  ASSERT_TRUE(now.starts_with("{\"version\":1,") && now.ends_with("}}\n")) << now;
  EXPECT_EQ(at_cut.size(), old.size());
  EXPECT_EQ(at_cut, now + std::string(old.size() - now.size(), ' '));
}

// The switch to the board's account, as root, in a child process (it cannot
// be undone): each of its calls made to fail in turn ends the run with 5,
// still as root or as the account, never in between as one that goes on.
TEST(FaultInjection, TheAccountSwitchEndsWith5WhenAStepFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  ::mkdir((dir / "board").c_str(), 0755);
  ASSERT_EQ(::chown((dir / "board").c_str(), 65534, 65534), 0);
  struct Result {
    int status = -1;
    uid_t uid = 0;
    gid_t gid = 0;
    int calls[kOpCount] = {};
  };
  auto run = [&](Fault fault) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      Result r;
      {
        FaultInjector injector(fault);
        try {
          const BoardFolder board = OpenBoardFolder(dir / "board");
          r.status = 0;
        } catch (const Failure& f) {
          r.status = f.number();
        }
        for (int op = 0; op < kOpCount; ++op) r.calls[op] = injector.calls(static_cast<Op>(op));
      }
      r.uid = ::geteuid();
      r.gid = ::getegid();
      (void)!::write(fds[1], &r, sizeof r);
      ::_exit(0);
    }
    ::close(fds[1]);
    Result r;
    EXPECT_EQ(::read(fds[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return r;
  };
  const Result clean = run({});
  ASSERT_EQ(clean.status, 0);
  EXPECT_EQ(clean.uid, 65534u);
  EXPECT_EQ(clean.gid, 65534u);
  for (const Op op : {Op::setgroups, Op::setgid, Op::setuid}) {
    ASSERT_EQ(clean.calls[static_cast<int>(op)], 1) << OpName(op);
    for (const int err : {EPERM, EINVAL, EAGAIN}) {
      const Result r = run({op, 1, err});
      EXPECT_EQ(r.status, 5) << OpName(op) << " " << err;
      EXPECT_EQ(r.uid, 0u) << OpName(op) << " " << err;  // the run ends here
    }
  }
  // A folder that cannot be looked at ends the run as root: nothing of the
  // board is opened by a run that does not know whose it is.
  const Result unseen = run({Op::fstatat, 1, EACCES});
  EXPECT_EQ(unseen.status, 5);
  EXPECT_EQ(unseen.uid, 0u);
  // No account entry for the owner, or a look-up that fails: 5, still
  // root, never a run with the folder's group.
  for (const int err : {0, EIO}) {
    static int answer;
    answer = err;
    SystemCalls calls = RealSystemCalls();
    calls.getpwuid_r = [](uid_t, passwd*, char*, size_t, passwd** found) {
      *found = nullptr;
      return answer;
    };
    // No nsswitch.conf: the files are not read, NSS is asked.
    calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
      if (std::string_view(name) == "/etc/nsswitch.conf") {
        errno = ENOENT;
        return -1;
      }
      return RealSystemCalls().openat(folder, name, flags, mode);
    };
    Result r;
    {
      const ScopedSystemCalls scoped(calls);
      r = run({});
    }
    EXPECT_EQ(r.status, 5) << err;
    EXPECT_EQ(r.uid, 0u) << err;
    EXPECT_EQ(r.gid, 0u) << err;
  }
}

// The board's folder swapped by name for a link to another account's
// folder just after it was opened: the run becomes the owner of the folder
// it opened, never of the one the name now leads to.
TEST(FaultInjection, TheSwitchIsDecidedByTheFolderOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  for (const char* sub : {"board", "other"}) ::mkdir((dir / sub).c_str(), 0755);
  ASSERT_EQ(::chown((dir / "board").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown((dir / "other").c_str(), 65533, 65533), 0);
  static std::string board, other;
  board = dir / "board";
  other = dir / "other";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    SystemCalls calls = RealSystemCalls();
    calls.fstatat = [](int folder, const char* name, struct stat* st, int flags) {
      static bool swapped = false;
      if (!swapped) {
        swapped = true;
        ::rename(board.c_str(), (board + ".old").c_str());
        EXPECT_EQ(::symlink(other.c_str(), board.c_str()), 0);
      }
      return RealSystemCalls().fstatat(folder, name, st, flags);
    };
    uid_t uid = 0;
    {
      const ScopedSystemCalls scoped(calls);
      try {
        const BoardFolder opened = OpenBoardFolder(board);
      } catch (const Failure&) {
      }
      uid = ::geteuid();
    }
    (void)!::write(fds[1], &uid, sizeof uid);
    ::_exit(0);
  }
  ::close(fds[1]);
  uid_t uid = 1;
  EXPECT_EQ(::read(fds[0], &uid, sizeof uid), static_cast<ssize_t>(sizeof uid));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(uid, 65534u);
}

TEST(FaultInjection, TheEditorsSaveLosesNothing) {
  const std::string before = ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609") + "after";
  std::string good = before;
  good.replace(27, 3, "215");
  TempDir dir;
  auto run = [&](Fault fault) {
    WriteAll(dir / "TVX.CFG", before);
    HeadlessTerminal terminal;
    Console console(terminal);
    console.Open();
    terminal.Key(0, 79);  // End, Up, Enter: the AreaCode prompt
    terminal.Key(0, 72);
    terminal.Key(13);
    terminal.Type("215\r");
    terminal.Key(0, 79);  // then Quit
    terminal.Key(13);
    return RunIn(dir.path(), fault, [&] { ConfiguratorRun(console); });
  };

  const Outcome clean = run({});
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(ReadAll(dir / "TVX.CFG"), good);

  Sweep("tvxcfg save", clean.calls, [&](const Fault& fault, const std::string& label) {
    const Outcome outcome = run(fault);
    const std::string what = label + " -> " + std::to_string(outcome.status);
    ASSERT_TRUE(outcome.fired) << what;
    const std::string file = ReadAll(dir / "TVX.CFG");
    if (fault.err == EINTR || fault.err == 0 || outcome.status == 0) {
      if (fault.err == EINTR || fault.err == 0) {
        EXPECT_EQ(outcome.status, 0) << what;
      }
      EXPECT_EQ(file, good) << what;
      return;
    }
    EXPECT_TRUE(StatusesFor(fault.err).count(outcome.status)) << what;
    // Failing while loading or saving leaves the file as it was; only a
    // close after a complete save may fail with the new bytes in place.
    EXPECT_TRUE(file == before || (fault.op == Op::close && file == good)) << what;
  });
}

// The history: a line that cannot be written whole (a short write, a full
// disk) is cut back, so the file holds whole lines only, and the failure
// is reported; a whole one is synced.
TEST(FaultInjection, TheHistoryHoldsWholeLinesOnly) {
  TempDir dir;
  const std::string before = "time,users\n2026-01-01T00:00:00+00:00,1\n";
  const std::string line = "2026-12-26T07:45:00+01:00,2\n";
  for (const int err : {0, ENOSPC, EIO}) {
    WriteAll(dir / "history.csv", before);
    int failure = 0;
    {
      FaultInjector injector({Op::write, 1, err});
      try {
        Walked history = Walker().OpenFile(AT_FDCWD, "", dir / "history.csv", kAppendFlags);
        AppendLine(history, "time,users\n", line);
      } catch (const Failure& f) {
        failure = f.number();
      }
    }
    EXPECT_EQ(failure, err == EIO ? ErrorNumber(EIO) : 101) << err;
    EXPECT_EQ(ReadAll(dir / "history.csv"), before) << err;
  }
  Walked history = Walker().OpenFile(AT_FDCWD, "", dir / "history.csv", kAppendFlags);
  AppendLine(history, "time,users\n", line);
  EXPECT_EQ(ReadAll(dir / "history.csv"), before + line);
  // A new file: its header and the line, in one write.
  Walked fresh = Walker().OpenFile(AT_FDCWD, "", dir / "new.csv", kAppendFlags);
  AppendLine(fresh, "time,users\n", line);
  EXPECT_EQ(ReadAll(dir / "new.csv"), "time,users\n" + line);
}

// A run of tvx in a child process with the program's own handlers, under
// fault; drive C: set to drive_c when given.
struct SignalOutcome {
  int status = -1;
  int signal = 0;
  int calls = 0;
};

SignalOutcome RunWithHandlers(const Board& board, Fault fault, bool hup_ignored = false,
                              const std::string& drive_c = "", const FigureFiles& figures = {}) {
  SignalOutcome result;
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (!drive_c.empty()) ::setenv("TVX_DRIVE_C", drive_c.c_str(), 1);
    if (hup_ignored) std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    InstallBreakHandler();
    InstallTerminationHandlers();
    const int null = ::open("/dev/null", O_WRONLY);
    LineTerminal terminal(null, false, false);
    Console console(terminal);
    console.Open();
    int status = 0;
    int calls = 0;
    if (::chdir(board.root().c_str()) != 0) ::_exit(126);
    {
      FaultInjector injector(fault);
      status = RunReported(
          [&] {
            HostPaths paths(board.Path("bbs/"));
            StatisticsRun(console, paths, OpenBoardFolder(paths.BbsFolder()), RunMode::kWrite,
                          figures);
          },
          [&] { console.Flush(); });
      calls = injector.total_calls();
    }
    (void)!::write(pipe_fds[1], &calls, sizeof calls);
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  (void)!::read(pipe_fds[0], &result.calls, sizeof result.calls);
  ::close(pipe_fds[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

// A signal raised just before each call that a tvx run makes through the
// table, in a child process with the program's own handlers: SIGINT ends
// the run with 255 at the next console line, SIGTERM and SIGHUP kill it
// after the clean-up. Never a partial screen, never a temporary file.
TEST(FaultInjection, SignalsAtEveryCallNeverLeaveAPartialScreen) {
  Board board;
  board.SetUsers(std::vector<User>(50, User{"215-555-0100", 1}));
  const std::string previous = "previous";
  const std::string complete = "49 users\r\n";
  auto run = [&](Fault fault, bool hup_ignored = false) {
    WriteAll(board.Screen("TVX.ANS"), previous);
    return RunWithHandlers(board, fault, hup_ignored);
  };

  const auto clean = run({});
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(ReadAll(board.Screen("TVX.ANS")), complete);
  ASSERT_GT(clean.calls, 10);

  int runs = 0;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int nth = 1; nth <= clean.calls; ++nth) {
      const auto outcome = run({.nth = nth, .signal = sig});
      const std::string what =
          "signal " + std::to_string(sig) + " before call " + std::to_string(nth) + " -> status " +
          std::to_string(outcome.status) + ", signal " + std::to_string(outcome.signal);
      const std::string screen = ReadAll(board.Screen("TVX.ANS"));
      if (sig == SIGINT) {
        // A break ends the run with 255 before the commit point, and is
        // let pass at and after it: 0 exactly when the screen is new.
        EXPECT_EQ(outcome.status, screen == complete ? 0 : 255) << what;
        EXPECT_TRUE(screen == previous || screen == complete) << what << ": " << screen;
      } else {
        // The commit point: a run killed before it leaves the previous
        // screen; one whose new screen is in place finishes with 0.
        EXPECT_EQ(outcome.signal, screen == complete ? 0 : sig) << what;
        EXPECT_EQ(outcome.status, screen == complete ? 0 : -1) << what;
        EXPECT_TRUE(screen == previous || screen == complete) << what << ": " << screen;
      }
      EXPECT_EQ(board.ScreenFiles(), (std::vector<std::string>{"TVX.ANS", "TVXFRAME.ANS"})) << what;
      ++runs;
    }
  }
  // A break that interrupts a blocked call ends the run at once, with 255,
  // before the commit point; after it the call is made again.
  for (int nth = 1; nth <= clean.calls; ++nth) {
    const auto outcome = run({.nth = nth, .err = EINTR, .signal = SIGINT});
    const std::string what = "break in call " + std::to_string(nth);
    const std::string screen = ReadAll(board.Screen("TVX.ANS"));
    EXPECT_EQ(outcome.status, screen == complete ? 0 : 255) << what;
    EXPECT_TRUE(screen == previous || screen == complete) << what;
    EXPECT_EQ(board.ScreenFiles(), (std::vector<std::string>{"TVX.ANS", "TVXFRAME.ANS"})) << what;
    ++runs;
  }
  // A signal ignored when the run started stays ignored: nohup protects it.
  for (int nth = 1; nth <= clean.calls; ++nth) {
    const auto outcome = run({.nth = nth, .signal = SIGHUP}, true);
    EXPECT_EQ(outcome.status, 0) << "ignored SIGHUP before call " << nth;
    EXPECT_EQ(ReadAll(board.Screen("TVX.ANS")), complete) << "ignored SIGHUP before call " << nth;
    ++runs;
  }
  std::printf(
      "signals: %d runs, one before each of %d calls for each of 3 signals, a break "
      "in each, and an ignored SIGHUP\n",
      runs, clean.calls);
}

// In place (a screen with a second hard link), a run killed before any of
// its calls: SIGTERM waits from the lock to the sync, so it leaves the
// previous screen or the whole new one; SIGKILL cannot wait, and leaves the
// new bytes written so far over the old ones, never an empty screen.
TEST(FaultInjection, AKilledRunInPlaceNeverLeavesAnEmptyScreen) {
  Board board;
  board.SetUsers(std::vector<User>(50, User{"215-555-0100", 1}));
  const std::string previous = "the previous screen, longer than the new one";
  const std::string complete = "49 users\r\n";
  const std::string link = board.Path("TVX-LINK.ANS");
  auto run = [&](Fault fault) {
    WriteAll(board.Screen("TVX.ANS"), previous);
    EXPECT_EQ(::link(board.Screen("TVX.ANS").c_str(), link.c_str()), 0);
    const SignalOutcome outcome = RunWithHandlers(board, fault);
    ::unlink(link.c_str());
    return outcome;
  };
  const SignalOutcome clean = run({});
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(ReadAll(board.Screen("TVX.ANS")), complete);
  for (const int sig : {SIGTERM, SIGKILL}) {
    for (int nth = 1; nth <= clean.calls; ++nth) {
      const SignalOutcome outcome = run({.nth = nth, .signal = sig});
      const std::string what =
          "signal " + std::to_string(sig) + " before call " + std::to_string(nth);
      const std::string screen = ReadAll(board.Screen("TVX.ANS"));
      if (sig == SIGTERM) {
        // Once the lock is taken, the old bytes are written over: the run
        // finishes, with 0.
        EXPECT_EQ(outcome.signal, screen == complete ? 0 : sig) << what;
        EXPECT_EQ(outcome.status, screen == complete ? 0 : -1) << what;
        EXPECT_TRUE(screen == previous || screen == complete) << what << ": " << screen;
        continue;
      }
      EXPECT_EQ(outcome.signal, sig) << what;
      bool written_over = screen == complete;
      for (size_t k = 0; k <= complete.size() && !written_over; ++k) {
        written_over = screen == complete.substr(0, k) + previous.substr(k);
      }
      EXPECT_TRUE(written_over) << what << ": " << screen;
    }
  }
}

// A screen folder whose path is longer than any fixed buffer a handler
// might keep (drive C: in a deep folder): SIGTERM before each call still
// leaves no temporary file.
TEST(FaultInjection, ATerminationLeavesNoTemporaryFileWhateverThePathsLength) {
  Board board;
  std::string drive = board.Path("");
  for (int i = 0; i < 6; ++i) {
    drive += std::string(200, static_cast<char>('a' + i)) + "/";
    ASSERT_EQ(::mkdir(drive.c_str(), 0755), 0);
  }
  ASSERT_GT(drive.size(), 1200u);
  ASSERT_EQ(::mkdir((drive + "SCREENS").c_str(), 0755), 0);
  board.SetHostDirs(board.Path("data/"), "C:\\SCREENS\\");
  const std::string screens = drive + "SCREENS/";
  WriteAll(screens + "TVXFRAME.ANS", "|TU users\r\n");
  const SignalOutcome clean = RunWithHandlers(board, {}, false, drive);
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(ReadAll(screens + "TVX.ANS"), "0 users\r\n");
  for (int nth = 1; nth <= clean.calls; ++nth) {
    WriteAll(screens + "TVX.ANS", "previous");
    const SignalOutcome outcome =
        RunWithHandlers(board, {.nth = nth, .signal = SIGTERM}, false, drive);
    const bool committed = ReadAll(screens + "TVX.ANS") == "0 users\r\n";
    EXPECT_EQ(outcome.signal, committed ? 0 : SIGTERM) << nth;
    EXPECT_EQ(ReadAll(screens + "TVX.ANS"), committed ? "0 users\r\n" : "previous") << nth;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(screens))
      files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"TVX.ANS", "TVXFRAME.ANS"}))
        << "SIGTERM before call " << nth;
  }
}

// The history after a run killed outright (SIGKILL) before each of its
// calls, the history's own among them: whole lines only, each of the six
// figures, after the header.
TEST(FaultInjection, AKilledRunLeavesTheHistoryWholeLines) {
  Board board;
  board.SetUsers(std::vector<User>(5, User{"215-555-0100", 1}));
  FigureFiles figures;
  figures[OutputId::kHistory] = "history.csv";
  const SignalOutcome clean = RunWithHandlers(board, {}, false, "", figures);
  ASSERT_EQ(clean.status, 0);
  for (int nth = 1; nth <= clean.calls + 2; ++nth) {
    const SignalOutcome outcome =
        RunWithHandlers(board, {.nth = nth, .signal = SIGKILL}, false, "", figures);
    const std::string history = ReadAll(board.Path("history.csv"));
    ASSERT_TRUE(history.starts_with("time,users,local,distant,local_percent,distant_percent\n"))
        << nth << ": " << history;
    std::istringstream lines(history);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << nth << ": " << line;
    }
    EXPECT_TRUE(history.ends_with("\n")) << nth << ": " << history;
    EXPECT_TRUE(outcome.signal == SIGKILL || outcome.status == 0) << nth;
  }
}

}  // namespace
}  // namespace tvx::testing
