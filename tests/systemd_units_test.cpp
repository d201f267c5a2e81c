// The systemd units, as far as a machine without systemd running can try
// them: the path units watch the list that their service's board counts,
// and a board's write of a user record to USER.LST, straight or through
// the link that tvx@NAME.path watches, is an event on the watch systemd
// sets up for PathChanged=. (systemd-analyze verify runs on the package.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/board.h"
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
