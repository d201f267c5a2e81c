/*
 * Checks which names IsDosPath takes, and the drive and parts expected of ParseDosPath, from
 * tables whose failing row is named in the message.
 */
#include "runtime/dos_path.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(DosPath, TellsDosPathsFromLinuxOnes) {
  // One backslash anywhere is enough, even after a leading slash, and "c:" is a path with nothing
  // after its drive.
  for (const char* dos : {"C:\\BBS\\", "c:", "z:DATA", "DATA\\", "\\BBS\\DATA\\", "/a\\b"}) {
    EXPECT_TRUE(IsDosPath(dos)) << dos;
  }
  for (const char* linux_path : {"/srv/bbs/", "data/", "", "1:/x", ":C"}) {
    EXPECT_FALSE(IsDosPath(linux_path)) << linux_path;
  }
}

TEST(DosPath, SplitsDriveAndPartsAndNeverClimbsAboveTheRoot) {
  struct Case {
    const char* name;
    char drive;
    std::vector<std::string> parts;
  };
  // "C:" expects an empty list, not one empty part, and the doubled separator before DATA expects
  // no part between.
  const Case cases[] = {
      {"C:\\BBS\\DATA\\USER.LST", 'C', {"BBS", "DATA", "USER.LST"}},
      {"d:\\bbs\\", 'D', {"bbs"}},
      {"\\BBS\\DATA\\", 'C', {"BBS", "DATA"}},            // no drive, from the root: C:
      {"DATA\\USER.LST", 0, {"DATA", "USER.LST"}},         // relative to the current folder
      {"C:\\..\\..\\BBS\\.\\DATA\\..\\X", 'C', {"BBS", "X"}},
      {"..\\..\\DATA\\", 0, {"DATA"}},
      {"C:", 'C', {}},
      {"C:\\BBS\\\\DATA", 'C', {"BBS", "DATA"}},
  };
  for (const Case& c : cases) {
    const DosPath path = ParseDosPath(c.name);
    EXPECT_EQ(path.drive, c.drive) << c.name;
    EXPECT_EQ(path.parts, c.parts) << c.name;
  }
}

}  // namespace
}  // namespace tvx
