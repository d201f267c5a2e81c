#include "generator/host_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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
      {"/home/bbs/dos/c/BBS/", {}, "C:\\BBS\\DATA\\", "USER.LST", "/home/bbs/dos/c/BBS/DATA/USER.LST"},
      {"/home/bbs/dos/c/bbs/", {}, "c:\\Bbs\\data\\", "USER.LST", "/home/bbs/dos/c/Bbs/data/USER.LST"},
      // The largest k: the last two folders of BBSDIR are the first two.
      {"/x/c/BBS/BBS/", {}, "C:\\BBS\\BBS\\DATA\\", "U", "/x/c/BBS/BBS/DATA/U"},
      {"/x/c/ONE/TWO/", {}, "C:\\TWO\\DATA\\", "U", "/x/c/ONE/TWO/DATA/U"},
      {"/x/c/BBS/", {{"TVX_DRIVE_C", "/drive/c"}}, "C:\\BBS\\", "U", "/drive/c/BBS/U"},
      {"/x/c/BBS/", {{"TVX_DRIVE_D", "/drive/d/"}}, "D:\\DATA\\", "U", "/drive/d/DATA/U"},
      {"C:\\BBS\\", {{"TVX_DRIVE_C", "/drive/c/"}}, "C:\\BBS\\DATA\\", "U", "/drive/c/BBS/DATA/U"},
      {"/x/c/BBS/", {}, "D:\\DATA\\", "U", nullptr},      // nothing in common
      {"/x/c/BBS/", {}, "C:\\", "U", nullptr},            // no folder to match
      {"C:\\BBS\\", {}, "C:\\BBS\\DATA\\", "U", nullptr}, // BBSDIR itself DOS: no guess
      {"/x/c/BBS/", {{"TVX_DRIVE_C", ""}}, "C:\\BBS\\", "U", nullptr},
      {"/x/c/BBS/", {}, "\\BBS\\DATA\\", "U", "/x/c/BBS/DATA/U"},  // drive C:
      {"/x/c/BBS/", {}, "DATA\\", "U", "DATA/U"},                  // relative
      {"/srv/bbs/", {}, "/srv/bbs/data/", "USER.LST", "/srv/bbs/data/USER.LST"},  // Linux: as before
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

}  // namespace
}  // namespace tvx
