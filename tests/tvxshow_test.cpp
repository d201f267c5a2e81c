// tvxshow on what it may be given: a screen, a folder, a file it may not
// read, nothing at the name. It ends with 0 only after showing the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "tests/support/emulator.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxshow = TVXSHOW_BINARY;

TEST(Tvxshow, ShowsAScreenOrEndsWith1AndALine) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  WriteAll(dir / "SCREEN.ANS", "\x1b[1mA\xDB\r\n\x1aSAUCE");
  WriteAll(dir / "PRIVATE.ANS", "secret");
  ::chmod((dir / "PRIVATE.ANS").c_str(), 0600);
  ::mkdir((dir / "FOLDER").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0644), 0);  // nobody writes it: a read would hang
  struct Case {
    const char* name;
    std::string file;
    int as_user;
    int status;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {"a screen", dir / "SCREEN.ANS", -1, 0, "\x1b[1mA\xe2\x96\x88\r\n\x1b[0m\n", ""},
      {"a folder", dir / "FOLDER", -1, 1, "", "tvxshow: " + dir / "FOLDER: Is a directory\n"},
      {"a FIFO", dir / "FIFO", -1, 1, "", "tvxshow: " + dir / "FIFO: not a regular file\n"},
      {"a device", "/dev/zero", -1, 1, "", "tvxshow: /dev/zero: not a regular file\n"},
      {"missing", dir / "NONE.ANS", -1, 1, "",
       "tvxshow: " + dir / "NONE.ANS: No such file or directory\n"},
      {"not readable by the account", dir / "PRIVATE.ANS", 65534, 1, "",
       "tvxshow: " + dir / "PRIVATE.ANS: Permission denied\n"},
  };
  for (const Case& c : cases) {
    if (c.as_user >= 0 && ::geteuid() != 0) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    RunOptions options;
    options.arguments = {c.file};
    options.as_user = c.as_user;
    const RunResult run = RunProgram(kTvxshow, options);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
}

// A board-drawn screen may hold any escape string: only colours, cursor
// moves and erasures reach the terminal, so it cannot set the window title, the
// clipboard or ask the terminal to answer.
TEST(Tvxshow, SendsOnlyColoursAndCursorMoves) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string screen;
    std::string shown;  // before the closing reset
  };
  const Case cases[] = {
      {"colours, moves and erasures", "\x1b[2J\x1b[1;33mA\x1b[2;5HB\x1b[3CC\x1b[sD\x1b[u\x1b[K",
       "\x1b[2J\x1b[1;33mA\x1b[2;5HB\x1b[3CC\x1b[sD\x1b[u\x1b[K"},
      {"a window title (OSC, ended by BEL)",
       "A\x1b]0;owned\x07"
       "B",
       "AB"},
      {"the clipboard (OSC 52, ended by ST)", "A\x1b]52;c;c2VjcmV0\x1b\\B", "AB"},
      {"DCS, APC, PM and SOS", "A\x1bPq#0\x1b\\B\x1b_x\x1b\\C\x1b^y\x1b\\D\x1bXz\x1b\\E", "ABCDE"},
      {"a device report and private modes", "A\x1b[6nB\x1b[?1049hC\x1b[>cD", "ABCD"},
      {"the scrollback's erasure (ED 3), and others beyond 2", "A\x1b[3JB\x1b[3KC\x1b[1JD\x1b[0K",
       "AB"
       "C\x1b[1JD\x1b[0K"},
      {"other CSI and ESC sequences",
       "A\x1b[4iB\x1b[2;3rC\x1b"
       "cD\x1b(0E",
       "ABCDE"},
      {"an overlong CSI", "A\x1b[" + std::string(40, '1') + "mB", "AB"},
      {"a CSI cut by a line end", "A\x1b[1\r\nB", "A\r\nB"},
      {"C1 bytes are glyphs (0x9B is a cent sign)", "\x9b[2J", "\xc2\xa2[2J"},
  };
  for (const Case& c : cases) {
    WriteAll(dir / "SCREEN.ANS", c.screen);
    RunOptions options;
    options.arguments = {dir / "SCREEN.ANS"};
    const RunResult run = RunProgram(kTvxshow, options);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.output, c.shown + "\x1b[0m\n") << c.name;
  }
}

// The screen is streamed: one far larger than the memory it may take is
// shown whole (a sparse file of NULs, each a blank).
TEST(Tvxshow, StreamsAScreenLargerThanItsMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limit";
#endif
  if (ProgramCommand(kTvxshow).size() > 1) GTEST_SKIP() << "an emulator needs more memory";
  TempDir dir;
  constexpr long kSize = 64L << 20;
  WriteAll(dir / "BIG.ANS", "");
  ASSERT_EQ(::truncate((dir / "BIG.ANS").c_str(), kSize), 0);
  RunOptions options;
  options.arguments = {dir / "BIG.ANS"};
  options.memory_limit = 16L << 20;
  const RunResult run = RunProgram(kTvxshow, options);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, std::string(kSize, ' ') + "\x1b[0m\n");
}

// tvxshow --png: the screen as libansilove draws it, 80 columns of 8 by 16
// pixels. Renderings are compared with renderings: text placed by a cursor
// move is drawn where text placed by blanks is, and a colour changes the
// picture.
TEST(Tvxshow, DrawsThePictureAsTheScreenPlacesIt) {
  TempDir dir;
  auto draw = [&](const std::string& screen, const std::string& name) {
    WriteAll(dir / (name + ".ANS"), screen);
    RunOptions options;
    options.arguments = {"--png", dir / (name + ".ANS"), dir / (name + ".png")};
    const RunResult run = RunProgram(kTvxshow, options);
    if (run.errors.find("built without libansilove") != std::string::npos) return std::string();
    EXPECT_EQ(run.status, 0) << name << ": " << run.errors;
    return ReadAll(dir / (name + ".png"));
  };
  const std::string moved = draw("\x1b[0;1;33mA\x1b[2;5HB\r\n", "moved");
  if (moved.empty()) GTEST_SKIP() << "tvxshow built without libansilove";
  const std::string spaced = draw("\x1b[0;1;33mA\r\n    B\r\n", "spaced");
  const std::string red = draw("\x1b[0;1;31mA\r\n    B\r\n", "red");
  EXPECT_EQ(moved, spaced);
  EXPECT_NE(spaced, red);
  // The PNG's header: its signature, then width and height (big-endian).
  ASSERT_GT(spaced.size(), 24u);
  EXPECT_EQ(spaced.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto number = [&](size_t at) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<uint8_t>(spaced[at + i]);
    return n;
  };
  EXPECT_EQ(number(16), 640u);
  EXPECT_EQ(number(20), 2u * 16u);  // two rows
  // Only a regular file is drawn.
  RunOptions options;
  options.arguments = {"--png", "/dev/zero", dir / "zero.png"};
  const RunResult device = RunProgram(kTvxshow, options);
  EXPECT_EQ(device.status, 1);
  EXPECT_EQ(device.errors, "tvxshow: /dev/zero: not a regular file\n");
  EXPECT_FALSE(Exists(dir / "zero.png"));
}

}  // namespace
}  // namespace tvx::testing
