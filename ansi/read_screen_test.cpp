// A screen another process keeps growing (a sparse file extended faster
// than it is read), driven through the call table: read as it was when it
// was opened, and the reading ends.
#include "ansi/read_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ansi/pc_screen.h"
#include "runtime/files/file.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

int g_reads = 0;
int g_grow = -1;

TEST(ReadScreen, AScreenThatKeepsGrowingIsReadAsItWasWhenOpened) {
  testing::TempDir dir;
  testing::WriteAll(dir / "SCREEN.ANS", "\x1b[1;33mHello");
  g_grow = ::open((dir / "SCREEN.ANS").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(g_grow, 0);
  g_reads = 0;
  SystemCalls calls = RealSystemCalls();
  calls.read = [](int fd, void* buffer, size_t count) {
    if (++g_reads < 1000) {
      const std::string more(64 * 1024, 'G');
      EXPECT_EQ(::write(g_grow, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    }
    return RealSystemCalls().read(fd, buffer, count);
  };
  PcScreen screen;
  {
    File file = File::OpenReadOnly(dir / "SCREEN.ANS");
    const ScopedSystemCalls scoped(calls);
    ReadScreen(file, screen);
  }
  ::close(g_grow);
  EXPECT_LE(g_reads, 2);
  PcScreen expected;
  expected.Feed(std::string("\x1b[1;33mHello"));
  EXPECT_TRUE(screen.cells() == expected.cells());
}

}  // namespace
}  // namespace tvx
