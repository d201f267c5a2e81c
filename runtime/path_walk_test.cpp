#include "runtime/path_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(PathWalk, LooksUpEveryFolderOnThePath) {
  TempDir dir;
  ::mkdir((dir / "bbs").c_str(), 0755);
  ::mkdir((dir / "bbs/Data").c_str(), 0755);
  WriteAll(dir / "bbs/Data/user.lst", "");
  EXPECT_EQ(FindPath(dir / "BBS/DATA/USER.LST"), dir / "bbs/Data/user.lst");
  EXPECT_EQ(FindPath(dir / "BBS/gone/USER.LST"), dir / "bbs/gone/USER.LST");
}

TEST(PathWalk, KeepsRelativeAndSpecialParts) {
  TempDir dir;
  ::mkdir((dir / "screens").c_str(), 0755);
  WriteAll(dir / "screens/tvx.ans", "");
  EXPECT_EQ(FindPath(dir / "SCREENS/../SCREENS/./TVX.ANS"), dir / "screens/../screens/tvx.ans");
  EXPECT_EQ(FindPath("tvx-no-such-name"), "tvx-no-such-name");
  EXPECT_EQ(FindPath(""), "");
}

}  // namespace
}  // namespace tvx
