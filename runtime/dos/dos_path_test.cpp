/*
 * Runs the DOS path functions over tables of names: which are DOS paths, which fit as DOS file
 * names, and how a path splits and then walks. Each check streams the name it tried, so a failure
 * tells its row.
 */
#include "runtime/dos/dos_path.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(DosPath, TellsDosPathsFromLinuxOnes) {
  for (const char* dos : {"C:\\BBS\\", "c:", "z:DATA", "DATA\\", "\\BBS\\DATA\\", "/a\\b"}) {
    EXPECT_TRUE(IsDosPath(dos)) << dos;
  }
  // A slash alone does not make a DOS path; "1:/x" has a digit where the drive letter goes, and
  // ":C" has its colon first.
  for (const char* linux_path : {"/srv/bbs/", "data/", "", "1:/x", ":C"}) {
    EXPECT_FALSE(IsDosPath(linux_path)) << linux_path;
  }
}

TEST(DosPath, TellsTheFileNamesDosCanHold) {
  // "12345678.123" fills both length limits. The name with \x80 and \xE9 holds bytes that a signed
  // comparison would take for control characters.
  for (const char* good : {"TVX.ANS", "TVXFRAME.ANS", "tvx.ans", "12345678.123", "NOEXT", "A.B",
                           "X-1_$~!.@#", "\x80\xE9.ANS"}) {
    EXPECT_TRUE(IsDosFileName(good)) << good;
  }
  // "CALLSTATS.AN" has nine characters before the dot and ".ANS" none. "A.B.C" has the extension
  // "B.C", short enough at three characters, so only the check for a second dot refuses it.
  for (const char* bad :
       {"CALLSTATS.AN", "TVX.ANSI", "A.B.C", ".ANS", "",     "TVX ANS.X", "A*.ANS", "A+B",
        "A,B",          "A/B",      "A:B",   "A;B",  "A<B",  "A=B",       "A>B",    "A?B",
        "A[B",          "A\\B",     "A]B",   "A|B",  "A\"B", "A\tB",      "A\x7F"}) {
    EXPECT_FALSE(IsDosFileName(bad)) << bad;
  }
}

TEST(DosPath, SplitsDriveAndPartsAndNeverClimbsAboveTheRoot) {
  struct Case {
    const char* name;
    char drive;
    bool rooted;
    std::vector<std::string> parts;   // as written
    std::vector<std::string> walked;  // from the root
  };
  // In the row with "C:\..\..\BBS", the first two ".." find nothing to remove, BBS and DATA are
  // added, the third ".." removes DATA, and X follows: BBS, X.
  const Case cases[] = {
      {"C:\\BBS\\DATA\\USER.LST",
       'C',
       true,
       {"BBS", "DATA", "USER.LST"},
       {"BBS", "DATA", "USER.LST"}},
      {"d:\\bbs\\", 'D', true, {"bbs"}, {"bbs"}},
      {"\\BBS\\DATA\\", 0, true, {"BBS", "DATA"}, {"BBS", "DATA"}},  // the current drive's root
      {"DATA\\USER.LST", 0, false, {"DATA", "USER.LST"}, {"DATA", "USER.LST"}},
      {"C:SCREENS\\", 'C', false, {"SCREENS"}, {"SCREENS"}},  // from C:'s current folder
      {"C:\\..\\..\\BBS\\.\\DATA\\..\\X",
       'C',
       true,
       {"..", "..", "BBS", "DATA", "..", "X"},
       {"BBS", "X"}},
      {"..\\..\\DATA\\", 0, false, {"..", "..", "DATA"}, {"DATA"}},
      {"C:", 'C', false, {}, {}},
      {"C:\\BBS\\\\DATA", 'C', true, {"BBS", "DATA"}, {"BBS", "DATA"}},
  };
  for (const Case& c : cases) {
    const DosPath path = ParseDosPath(c.name);
    EXPECT_EQ(path.drive, c.drive) << c.name;
    EXPECT_EQ(path.rooted, c.rooted) << c.name;
    EXPECT_EQ(path.parts, c.parts) << c.name;
    // The empty list stands for the root, for the relative names too.
    EXPECT_EQ(WalkDosPath({}, path.parts), c.walked) << c.name;
  }
  // From a current folder: up to the drive's root, never above it.
  EXPECT_EQ(WalkDosPath({"BBS"}, {"..", "BBS", "DATA"}), (std::vector<std::string>{"BBS", "DATA"}));
  // The first ".." removes BBS, the next two find the list empty, and X is all that is left.
  EXPECT_EQ(WalkDosPath({"BBS"}, {"..", "..", "..", "X"}), std::vector<std::string>{"X"});
  EXPECT_EQ(WalkDosPath({"BBS", "NODE1"}, {"DATA"}),
            (std::vector<std::string>{"BBS", "NODE1", "DATA"}));
}

}  // namespace
}  // namespace tvx
