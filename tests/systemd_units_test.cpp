// The systemd units, as far as a machine without systemd running can try
// them: the path units watch the list that their service's board counts,
// and a board's write of a user record to USER.LST, straight or through
// the link that tvx@NAME.path watches, is an event on the watch systemd
// sets up for PathChanged=. (systemd-analyze verify runs on the package.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/board.h"
#include "tests/support/emulator.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

// KEY=VALUE lines of a unit file; Environment=A=B also as A.
std::map<std::string, std::string> Settings(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "Environment" && value.find('=') != std::string::npos) {
      key = value.substr(0, value.find('='));
      value = value.substr(value.find('=') + 1);
    }
    out[key] = value;
  }
  return out;
}

const std::string kBuilt = UNITS_BUILT_DIR "/";
const std::string kSource = UNITS_SOURCE_DIR "/";

TEST(SystemdUnits, EachPathUnitWatchesTheListItsServiceCounts) {
  const auto each = Settings(kBuilt + "tvx@.service");
  const auto each_path = Settings(kBuilt + "tvx@.path");
  const auto each_timer = Settings(kSource + "tvx@.timer");
  // Both read the board's settings from the folder of this install's.
  EXPECT_EQ(each.at("EnvironmentFile"), TVX_CONF_DIR "/%i.conf");
  EXPECT_EQ(each_path.at("PathChanged"), TVX_CONF_DIR "/%i.USER.LST");
  // No runuser: tvx, started as root, becomes the board's account itself.
  EXPECT_EQ(each.at("ExecStart").find("runuser"), std::string::npos);
  EXPECT_NE(each.at("ExecStart").find("${TVX_FOLDER}"), std::string::npos);
  EXPECT_EQ(each_path.at("Unit"), "tvx@%i.service");
  EXPECT_EQ(each_timer.at("OnCalendar"), "hourly");
  // A burst of writes cannot start tvx over and over.
  EXPECT_EQ(each.at("StartLimitIntervalSec"), "60");
  EXPECT_EQ(each.at("StartLimitBurst"), "20");
  // The example settings set what the service reads.
  const auto conf = Settings(kBuilt + "board.conf.example");
  for (const char* key : {"BBSDIR", "TVX_FOLDER"}) EXPECT_EQ(conf.count(key), 1u) << key;
}

// The lines of a unit that start with prefix.
std::vector<std::string> LinesStarting(const std::string& path, const std::string& prefix) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

// The service runs tvx and nothing else: tvx itself, after its switch to
// the board's account, writes the screen and every file for the web site,
// so no later line runs as root with names it walks again. Its one line,
// run as systemd runs it (${TVX_FOLDER} from the board's settings, which
// set the page too), writes the page as the board's account.
TEST(SystemdUnits, TheServiceRunsTvxAloneAndTvxWritesThePage) {
  const std::string unit = kBuilt + "tvx@.service";
  const std::vector<std::string> exec = LinesStarting(unit, "Exec");
  ASSERT_EQ(exec.size(), 2u);
  EXPECT_EQ(exec[0], "ExecStartPre=/bin/sh " TVX_DATA_DIR "/check-board %i");
  EXPECT_EQ(exec[1], "ExecStart=/usr/bin/env -C ${TVX_FOLDER} " TVX_BIN_DIR "/tvx -q");
  // A cross build starts its programs through an emulator, which would
  // start the host's env too.
  if (ProgramCommand(TVX_BINARY).size() > 1) GTEST_SKIP() << "the line runs the host's env";
  Board board;
  ASSERT_EQ(::mkdir(board.Path("web").c_str(), 0755), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ::chmod(board.root().c_str(), 0755);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(board.root())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
  }
  const std::map<std::string, std::string> settings = {{"BBSDIR", board.Path("bbs/")},
                                                       {"TVX_FOLDER", board.root()},
                                                       {"TVX_PAGE", board.Path("web/screen.html")}};
  RunOptions options;
  for (const auto& [key, value] : settings) options.environment[key] = value;
  options.arguments = {"-C", settings.at("TVX_FOLDER"), TVX_BINARY, "-q"};
  const RunResult run = RunProgram("/usr/bin/env", options);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  struct stat st {};
  ASSERT_EQ(::stat(board.Path("web/screen.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, root ? 65534u : ::geteuid());
  EXPECT_NE(ReadAll(board.Path("web/screen.html")).find("<title>TVX.ANS</title>"),
            std::string::npos);
}

// The service's first line checks the board's settings for what env's
// own refusal would say nothing of, each with its cause and, last, its
// cure, which applied as written lets the run go on: TVX_FOLDER not set,
// not there but for its letter case, and a BBSDIR that a trailing
// backslash joined to the next line. Run as systemd runs it.
TEST(SystemdUnits, TheServiceChecksTheSettingsWithACure) {
  if (ProgramCommand(TVX_BINARY).size() > 1) GTEST_SKIP() << "the line runs the host's sh";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "BBS").c_str(), 0755), 0);
  const std::string conf = TVX_CONF_DIR "/board.conf";
  auto check = [&](const std::map<std::string, std::optional<std::string>>& settings) {
    RunOptions options;
    options.environment = settings;
    options.arguments = {kBuilt + "check-board", "board"};
    return RunProgram("/bin/sh", options);
  };
  const struct {
    const char* name;
    std::map<std::string, std::optional<std::string>> settings;
    std::string cause;
    std::string cure;
  } cases[] = {
      {"TVX_FOLDER not set",
       {{"TVX_FOLDER", std::nullopt}},
       "TVX_FOLDER is not set",
       "set it in " + conf + " to the folder that holds TVX.CFG"},
      {"TVX_FOLDER in another letter case",
       {{"TVX_FOLDER", dir / "bbs"}},
       "TVX_FOLDER=" + dir / "bbs" + " is not there, but " + dir / "BBS" +
           " is (Linux names are case-sensitive)",
       "set TVX_FOLDER=" + dir / "BBS" + " in " + conf},
      {"BBSDIR joined to the next line",
       {{"BBSDIR", "C:BBSTVX_FOLDER=" + dir / "BBS"}, {"TVX_FOLDER", std::nullopt}},
       "BBSDIR is \"C:BBSTVX_FOLDER=" + dir / "BBS" + "\", which holds the next setting too: in " +
           conf + " a backslash at the end of BBSDIR's line joined the next line to it",
       "write BBSDIR's DOS path in single quotes in " + conf +
           ", so that its backslashes stay: BBSDIR='C:\\BBS\\'"},
  };
  for (const auto& c : cases) {
    const RunResult run = check(c.settings);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.errors, "tvx@board: " + c.cause + "\ntvx@board: to mend: " + c.cure + "\n")
        << c.name;
  }
  // The cure for the letter case, applied as it reads.
  const RunResult wrong = check({{"TVX_FOLDER", dir / "bbs"}});
  const std::string set = wrong.errors.substr(wrong.errors.rfind("set TVX_FOLDER=") + 15);
  const RunResult mended = check({{"TVX_FOLDER", set.substr(0, set.find(" in "))}});
  EXPECT_EQ(mended.status, 0) << mended.errors;
  EXPECT_EQ(mended.errors, "");
}

// The settings example's DOS path, as systemd's own parser of environment
// files reads it (the environment.d generator shares it with
// EnvironmentFile=): the path whole, and the next line its own.
TEST(SystemdUnits, TheSettingsExampleWritesADosPathAsSystemdReadsIt) {
  const char* generator =
      "/usr/lib/systemd/user-environment-generators/"
      "30-systemd-environment-d-generator";
  if (::access(generator, X_OK) != 0) GTEST_SKIP() << "no systemd environment generator";
  if (ProgramCommand(TVX_BINARY).size() > 1) GTEST_SKIP() << "the host's generator, not emulated";
  std::string example;
  for (const std::string& line : LinesStarting(kBuilt + "board.conf.example", "#   BBSDIR=")) {
    example = line.substr(4);
  }
  ASSERT_EQ(example, "BBSDIR='C:\\BBS\\'");
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "environment.d").c_str(), 0755), 0);
  WriteAll(dir / "environment.d/board.conf", example + "\nTVX_FOLDER=/home/bbs\n");
  RunOptions options;
  options.environment["XDG_CONFIG_HOME"] = dir.path();
  const RunResult read = RunProgram(generator, options);
  EXPECT_NE(read.output.find("BBSDIR=\"C:\\\\BBS\\\\\"\n"), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("TVX_FOLDER=/home/bbs\n"), std::string::npos) << read.output;
}

// The events systemd asks inotify for on a PathChanged= path.
constexpr uint32_t kPathChanged = IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO;

// Whether an event waits on the watch now. inotify queues the event before
// the writer's close returns, so no waiting is needed.
bool EventWaits(int fd) {
  char buffer[4096];
  return ::read(fd, buffer, sizeof buffer) > 0;
}

TEST(SystemdUnits, AUserRecordWrittenToTheListIsSeenByThePathWatch) {
  Board board;
  const std::string list = board.Path("data/USER.LST");
  const std::string link = board.Path("board.USER.LST");  // as /etc/tvx/NAME.USER.LST
  ASSERT_EQ(::symlink(list.c_str(), link.c_str()), 0);
  for (const std::string& watched : {list, link}) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, watched.c_str(), kPathChanged), 0) << watched;
    EXPECT_FALSE(EventWaits(fd)) << watched;
    // A new user, as board software adds one: a record written at the end.
    const int list_fd = ::open(list.c_str(), O_RDWR);
    const std::string record = UserListBytes({{"215-555-0199", 1}});
    EXPECT_EQ(::pwrite(list_fd, record.data(), record.size(), 2 * 2389), 2389);
    ::close(list_fd);
    EXPECT_TRUE(EventWaits(fd)) << watched;
    ::close(fd);
  }
}

}  // namespace
}  // namespace tvx::testing
