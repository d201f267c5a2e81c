#include "generator/host_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// Paths under a root that does not exist: the look-up keeps every part.
TEST(HostPaths, MapsDrivesFromTheVariablesOrFromBbsDir) {
  struct Case {
    const char* bbs_dir;
    std::map<std::string, std::string> env;
    const char* directory;
    const char* name;
    const char* path;  // nullptr: not mapped
  };
  const Case cases[] = {
      {"/home/bbs/dos/c/BBS/",
       {},
       "C:\\BBS\\DATA\\",
       "USER.LST",
       "/home/bbs/dos/c/BBS/DATA/USER.LST"},
      {"/home/bbs/dos/c/bbs/",
       {},
       "c:\\Bbs\\data\\",
       "USER.LST",
       "/home/bbs/dos/c/Bbs/data/USER.LST"},
      // The largest k: the last two folders of BBSDIR are the first two.
      {"/x/c/BBS/BBS/", {}, "C:\\BBS\\BBS\\DATA\\", "U", "/x/c/BBS/BBS/DATA/U"},
      {"/x/c/ONE/TWO/", {}, "C:\\TWO\\DATA\\", "U", "/x/c/ONE/TWO/DATA/U"},
      {"/x/c/BBS/", {{"TVX_DRIVE_C", "/drive/c"}}, "C:\\BBS\\", "U", "/drive/c/BBS/U"},
      {"/x/c/BBS/", {{"TVX_DRIVE_D", "/drive/d/"}}, "D:\\DATA\\", "U", "/drive/d/DATA/U"},
      {"C:\\BBS\\", {{"TVX_DRIVE_C", "/drive/c/"}}, "C:\\BBS\\DATA\\", "U", "/drive/c/BBS/DATA/U"},
      {"/x/c/BBS/", {}, "D:\\DATA\\", "U", nullptr},  // nothing in common
      // D: would be inferred onto the folder that C:'s variable names: the
      // emulator has only C: there, and D: is not mapped.
      {"/x/c/BBS/", {{"TVX_DRIVE_C", "/x/c"}}, "D:\\BBS\\DATA\\", "U", nullptr},
      {"/x/c/BBS/", {{"TVX_DRIVE_C", "/x/c/"}}, "D:\\BBS\\", "U", nullptr},
      {"/x/c/BBS/", {}, "C:\\", "U", nullptr},             // no folder to match
      {"C:\\BBS\\", {}, "C:\\BBS\\DATA\\", "U", nullptr},  // BBSDIR itself DOS: no guess
      {"/x/c/BBS/", {{"TVX_DRIVE_C", ""}}, "C:\\BBS\\", "U", nullptr},
      {"/x/c/BBS/", {}, "\\BBS\\DATA\\", "U", "/x/c/BBS/DATA/U"},  // drive C:
      {"/x/c/BBS/", {}, "DATA\\", "U", "DATA/U"},                  // relative
      {"/srv/bbs/",
       {},
       "/srv/bbs/data/",
       "USER.LST",
       "/srv/bbs/data/USER.LST"},  // Linux: as before
      {"/srv/bbs/", {}, "/srv/bbs/data", "USER.LST", "/srv/bbs/dataUSER.LST"},
  };
  for (const Case& c : cases) {
    HostPaths paths(c.bbs_dir, [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    ::testing::internal::CaptureStderr();
    const std::optional<std::string> path = paths.Resolve(c.directory, c.name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.path == nullptr) {
      EXPECT_FALSE(path) << c.directory << " gave " << path.value_or("");
      EXPECT_NE(said, "") << c.directory;
    } else {
      EXPECT_EQ(path.value_or("(none)"), c.path) << c.bbs_dir << " " << c.directory;
    }
  }
}

TEST(HostPaths, NamesTheVariableToSetOncePerDrive) {
  HostPaths paths("/x/c/BBS/", [](const char*) -> const char* { return nullptr; });
  ::testing::internal::CaptureStderr();
  paths.Resolve("D:\\DATA\\", "USER.LST");
  paths.Resolve("D:\\SCREENS\\", "TVX.ANS");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tvx: Drive D: is not mapped: set TVX_DRIVE_D to its folder.\n");
}

// With the process in a drive's folder, that folder is the drive's current
// folder, as DOS has it: C:\\BBS for DRIVE/BBS.
TEST(HostPaths, RelativeDosPathsStartFromTheCurrentFolder) {
  testing::TempDir dir;
  const std::string c = dir / "c";
  const std::string d = dir / "d";
  for (const std::string& folder : {c, c + "/BBS", d}) ::mkdir(folder.c_str(), 0755);
  struct Case {
    const char* name;
    std::string cwd;
    std::map<std::string, std::string> env;
    std::vector<const char*> directories;  // CONFIG.BBS's, resolved in turn
    std::string path;                      // of the relative one, or the last
  };
  const std::map<std::string, std::string> both = {{"TVX_DRIVE_C", c}, {"TVX_DRIVE_D", d + "/"}};
  const Case cases[] = {
      {"relative", c + "/BBS", both, {"DATA\\"}, c + "/BBS/DATA/U"},
      {"up and down again", c + "/BBS", both, {"..\\BBS\\DATA\\"}, c + "/BBS/DATA/U"},
      {"never above the root", c + "/BBS", both, {"..\\..\\..\\X\\"}, c + "/X/U"},
      {"the drive's current folder", c + "/BBS", both, {"C:SCREENS\\"}, c + "/BBS/SCREENS/U"},
      {"another drive's is its root", c + "/BBS", both, {"D:SCREENS\\"}, d + "/SCREENS/U"},
      {"from the root of the current drive", d, both, {"\\BBS\\"}, d + "/BBS/U"},
      {"at the drive's root", c, both, {"BBS\\DATA\\"}, c + "/BBS/DATA/U"},
      // CONFIG.BBS's folders, learned first: the drive they find from
      // BBSDIR has its current folder for a relative path, in either order.
      {"a drive found from BBSDIR, a relative folder after it",
       c + "/BBS",
       {},
       {"C:\\BBS\\SCREENS\\", "..\\..\\DATA\\"},
       c + "/DATA/U"},
      {"a drive found from BBSDIR, a relative folder before it",
       c + "/BBS",
       {},
       {"..\\..\\DATA\\", "C:\\BBS\\SCREENS\\"},
       c + "/DATA/U"},
      {"in no drive's folder: from the process's folder", dir.path(), both, {"DATA\\"}, "DATA/U"},
  };
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  for (const Case& k : cases) {
    ASSERT_EQ(::chdir(k.cwd.c_str()), 0);
    HostPaths paths(c + "/BBS/", [&](const char* name) -> const char* {
      const auto it = k.env.find(name);
      return it == k.env.end() ? nullptr : it->second.c_str();
    });
    std::vector<std::string> folders(k.directories.begin(), k.directories.end());
    paths.LearnHostFolders(folders);
    std::optional<std::string> path;
    for (const std::string& directory : folders) {
      const std::optional<std::string> found = paths.Resolve(directory, "U");
      if (!path || directory.find(':') == std::string::npos) path = found;
    }
    EXPECT_EQ(path.value_or("(none)"), k.path) << k.name;
  }
  EXPECT_EQ(::fchdir(back), 0);
  ::close(back);
}

// tvx --check says where each drive comes from: its variable, or BBSDIR.
TEST(HostPaths, SaysWhereEachDriveComesFrom) {
  const std::map<std::string, std::string> env = {{"TVX_DRIVE_D", "/drive/d"}};
  HostPaths paths("/x/c/BBS/", [&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  paths.LearnHostFolders({"C:\\BBS\\DATA\\", "D:\\SCREENS\\"});
  EXPECT_EQ(paths.Drives(), "C: /x/c/ inferred from BBSDIR, D: /drive/d from TVX_DRIVE_D");
  EXPECT_EQ(HostPaths("/srv/bbs/", [](const char*) -> const char* { return nullptr; }).Drives(),
            "");
}

}  // namespace
}  // namespace tvx
