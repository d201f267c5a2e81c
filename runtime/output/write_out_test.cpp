// tvx -q's held output: past its buffer the earliest lines go, so that the
// last ones, which say why a run failed and what to do, always come out.
#include "runtime/output/write_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

TEST(HeldOutput, KeepsTheLastLinesWhenItFills) {
  struct Case {
    const char* name;
    int lines;
    size_t line_length;
  };
  const Case cases[] = {
      {"a few lines: all kept", 10, 40},
      {"more bytes than the buffer holds", 2000, 40},
      {"more lines than it counts", 600, 8},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string path = dir / "out";
    testing::WriteAll(path, "");
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string all;
    HoldOutput();
    for (int i = 0; i < c.lines; ++i) {
      std::string line = std::to_string(i) + ":";
      line += std::string(c.line_length - line.size() - 1, '.') + "\n";
      WriteOut(fd, line);
      all += line;
    }
    const std::string last = "tvx: to mend: the cure\n";
    WriteOut(fd, last);
    all += last;
    const bool whole = ReleaseHeldOutput();
    ::close(fd);
    const std::string kept = testing::ReadAll(path);
    EXPECT_EQ(whole, kept == all) << c.name;
    EXPECT_TRUE(all.ends_with(kept)) << c.name;
    EXPECT_TRUE(kept.ends_with(last)) << c.name;
    EXPECT_LE(kept.size(), 16u * 1024u) << c.name;
    if (c.lines == 10) {
      EXPECT_EQ(kept, all) << c.name;
    }
  }
}

// A line longer than the buffer (the path a board's links made long)
// between the failure and its cure: all three come out, in order, the
// long one cut in its middle with a mark.
TEST(HeldOutput, KeepsTheFailureBeforeALineLongerThanTheBuffer) {
  testing::TempDir dir;
  const std::string path = dir / "out";
  testing::WriteAll(path, "");
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string failure = "USER.LST is not found.  Make sure DATA dir is correct.\n";
  const std::string tried = "tvx: the path tried: /" + std::string(19000, 'x') + "/USER.LST\n";
  const std::string cure = "tvx: to mend: set the data folder\n";
  HoldOutput();
  WriteOut(fd, failure);
  WriteOut(fd, tried);
  WriteOut(fd, cure);
  EXPECT_TRUE(ReleaseHeldOutput());  // nothing dropped
  ::close(fd);
  const std::string kept = testing::ReadAll(path);
  ASSERT_TRUE(kept.starts_with(failure + "tvx: the path tried: /xxx")) << kept.substr(0, 80);
  EXPECT_TRUE(kept.ends_with("xxx/USER.LST\n" + cure));
  EXPECT_NE(kept.find(" bytes cut ...] "), std::string::npos);
  EXPECT_LE(kept.size(), 16u * 1024u);
}

}  // namespace
}  // namespace tvx
