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
      {"one line longer than the buffer", 1, 40000},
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

}  // namespace
}  // namespace tvx
