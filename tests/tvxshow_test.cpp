// tvxshow on what it may be given: a screen, a folder, a file it may not
// read, nothing at the name. It ends with 0 only after showing the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "tests/support/emulator.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vt_model.h"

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

// The browser to render pages with: Debian's headless Chromium, or the
// full one; "" when neither is installed.
std::string Browser() {
  for (const char* name : {"chromium-headless-shell", "chromium"}) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
      const std::string path = std::string(folder) + name;
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
  }
  return "";
}

// The PC's colours as a browser reports them.
std::string Rgb(int colour) {
  static const char* const kRgb[16] = {
      "rgb(0, 0, 0)",     "rgb(0, 0, 170)",    "rgb(0, 170, 0)",    "rgb(0, 170, 170)",
      "rgb(170, 0, 0)",   "rgb(170, 0, 170)",  "rgb(170, 85, 0)",   "rgb(170, 170, 170)",
      "rgb(85, 85, 85)",  "rgb(85, 85, 255)",  "rgb(85, 255, 85)",  "rgb(85, 255, 255)",
      "rgb(255, 85, 85)", "rgb(255, 85, 255)", "rgb(255, 255, 85)", "rgb(255, 255, 255)"};
  return kRgb[colour & 15];
}

// The first code point of UTF-8 text.
uint32_t FirstCodePoint(const std::string& text) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  if (b(0) < 0x80) return b(0);
  if (b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

// tvxshow --html in a real browser: headless Chromium lays the page out,
// and a script reads back what shows at the middle of each cell (the
// character, its colour, its background), which must be what a terminal
// shows for the same screen: tvxshow's own output replayed in a model of a
// terminal. For the sample screen, and one placed by cursor moves.
TEST(Tvxshow, APageShowsWhatTheTerminalShowsCellByCell) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no headless Chromium (chromium-headless-shell)";
  if (ProgramCommand(kTvxshow).size() > 1) GTEST_SKIP() << "the browser is no emulated program";
  TempDir dir;
  const struct {
    const char* name;
    std::string screen;
  } kScreens[] = {
      {"the sample screen", ReadAll(std::string(TVX_SOURCE_DIR) + "/examples/TVXFRAME.ANS")},
      {"placed by cursor moves",
       "\x1b[2J\x1b[0;1;33mTop\x1b[10;30H\x1b[0;32mmiddle\x1b[5A\x1b[3Dup\x1b[8B\x1b[2Cdown"
       "\x1b[1;1H\x1b[0;1;37;44mH\x1b[5;41mB\x1b[0;7mR\x1b[0m\xC9\xCD\xBB\r\n\x1b[24;70Hend"},
  };
  const std::string script = R"(<script>
const cells = document.querySelectorAll('.screen > div > span');
const first = cells[0].getBoundingClientRect();
const lines = [];
for (let row = 0; row < 25; row++) {
  for (let col = 0; col < 80; col++) {
    const at = document.elementFromPoint(first.left + (col + 0.5) * first.width,
                                         first.top + (row + 0.5) * first.height);
    const style = getComputedStyle(at);
    lines.push([row + 1, col + 1, at.textContent.codePointAt(0), style.color,
                style.backgroundColor].join('|'));
  }
}
const out = document.createElement('pre');
out.id = 'cells';
out.textContent = lines.join('\n');
document.body.appendChild(out);
</script>
)";
  for (const auto& c : kScreens) {
    WriteAll(dir / "SCREEN.ANS", c.screen);
    RunOptions options;
    options.arguments = {"--html", dir / "SCREEN.ANS", dir / "screen.html"};
    ASSERT_EQ(RunProgram(kTvxshow, options).status, 0) << c.name;
    // What a terminal shows: the preview, replayed.
    RunOptions preview;
    preview.arguments = {dir / "SCREEN.ANS"};
    VtModel terminal(8);
    terminal.Feed(RunProgram(kTvxshow, preview).output);
    std::string page = ReadAll(dir / "screen.html");
    page.insert(page.rfind("</body>"), script);
    WriteAll(dir / "measured.html", page);
    RunOptions render;
    render.arguments = {"--headless",
                        "--disable-gpu",
                        "--no-first-run",
                        "--disable-background-networking",
                        "--disable-component-update",
                        "--disable-sync",
                        "--user-data-dir=" + dir / "profile",
                        "--window-size=1400,1000",
                        "--dump-dom",
                        "file://" + dir / "measured.html"};
    if (::geteuid() == 0) render.arguments.insert(render.arguments.begin(), "--no-sandbox");
    const RunResult shown = RunProgram(browser, render);
    const size_t from = shown.output.find("<pre id=\"cells\">");
    ASSERT_NE(from, std::string::npos) << c.name << ": " << shown.errors;
    std::istringstream lines(
        shown.output.substr(from + 16, shown.output.find("</pre>", from) - from - 16));
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string row, col, code, fg, bg;
      std::getline(fields, row, '|');
      std::getline(fields, col, '|');
      std::getline(fields, code, '|');
      std::getline(fields, fg, '|');
      std::getline(fields, bg, '|');
      const int x = std::stoi(col), y = std::stoi(row);
      const uint8_t ch = terminal.Char(x, y);
      const uint8_t attr = terminal.Attr(x, y);
      std::string glyph;
      AppendCp437Glyph(glyph, ch);
      const std::string where = std::string(c.name) + " at " + row + "," + col;
      const bool blank = ch == ' ';
      const uint32_t shown_code = static_cast<uint32_t>(std::stoul(code));
      EXPECT_TRUE(blank ? shown_code == 32 || shown_code == 160
                        : shown_code == FirstCodePoint(glyph))
          << where << ": " << shown_code << " for " << int{ch};
      if (!blank) {
        EXPECT_EQ(fg, Rgb(attr & 15)) << where;
      }
      EXPECT_EQ(bg, Rgb(((attr >> 4) & 7) | ((attr & 0x80) != 0 ? 8 : 0))) << where;
      ++compared;
    }
    EXPECT_EQ(compared, 80 * 25) << c.name;
    EXPECT_FALSE(terminal.error()) << c.name;
  }
}

}  // namespace
}  // namespace tvx::testing
