// Every view of a screen against the cells a caller's PC shows for it: for
// each row of the table of screens (tests/support/screen_cases.h), the
// page in a real browser, the picture decoded cell by cell against a chart
// of its font, the terminal preview as tmux shows it, and, for the rows
// its console covers, DOSBox's own text screen read back from its video
// memory. Also for real-size screens: the sample template, and one that
// scrolls.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/pc_screen.h"
#include "ansi/png_picture.h"
#include "console/cp437.h"
#include "generator/chart_screen.h"
#include "generator/chart_svg.h"
#include "generator/history_points.h"
#include "tests/support/emulator.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_cases.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxshow = TVXSHOW_BINARY;

// The table's rows, then the real-size screens, with their cells from the
// model (which the table holds to its expected cells).
struct Screen {
  std::string name;
  std::string bytes;
  CellMemory cells;
  bool dosbox;
};

CellMemory ModelCells(const std::string& bytes) {
  PcScreen screen;
  screen.Feed(bytes);
  return screen.cells();
}

// A history of a board over three days, every two hours: more points than
// the chart screen has columns, local and long distance apart.
std::vector<HistoryPoint> BoardHistory() {
  std::vector<HistoryPoint> points;
  for (int i = 0; i < 80; ++i) {
    const int users = 20 + i + (i % 7) * 3, local = 4 + i / 4;
    char line[96];
    std::snprintf(line, sizeof line, "2026-12-%02dT%02d:00:00+01:00,%d,%d,%d,%d,%d", 20 + i / 12,
                  i % 12 * 2, users, local, users - local, local * 100 / users,
                  100 - local * 100 / users);
    points.push_back(*ParseHistoryLine(line));
  }
  return points;
}

std::vector<Screen> Screens() {
  std::vector<Screen> screens;
  for (const ScreenCase& c : ScreenCases()) {
    screens.push_back({c.name, c.bytes, ExpectedCells(c), c.dosbox});
  }
  const std::string sample = ReadAll(std::string(TVX_SOURCE_DIR) + "/examples/TVXFRAME.ANS");
  screens.push_back({"the sample template", sample, ModelCells(sample), true});
  std::string tall;
  for (int i = 0; i < 40; ++i) {
    tall += "\x1b[" + std::to_string(31 + i % 7) + "m" + std::string(1 + i, '\xdb') + " row " +
            std::to_string(i) + "\r\n";
  }
  screens.push_back({"a screen that scrolls", tall, ModelCells(tall), true});
  const std::string chart = ChartScreen(BoardHistory(), BoardHistory().back(), 3600, "609");
  screens.push_back({"a chart screen", chart, ModelCells(chart), true});
  return screens;
}

// The first program of names found in the usual folders; "" for none.
std::string Installed(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
      const std::string path = std::string(folder) + name;
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
  }
  return "";
}

bool Emulated() { return ProgramCommand(kTvxshow).size() > 1; }

RunResult Tvxshow(const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  return RunProgram(kTvxshow, options);
}

// A cell as a failure names it.
std::string Where(const std::string& name, int col, int row) {
  return name + " at row " + std::to_string(row) + ", column " + std::to_string(col);
}

// --- The picture -----------------------------------------------------------

// The PC's 16 colours as 0xRRGGBB, as VGA shows them.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row after row
  uint32_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

Picture DecodePng(const std::string& png) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "the PNG does not decode: " << image.message;
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  for (size_t at = 0; at + 2 < rgb.size(); at += 3) {
    picture.pixels.push_back(uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2]);
  }
  return picture;
}

// The font's 256 glyphs, 8 by 16 each, as drawn in a picture: which pixels
// are the character's.
using Glyph = std::array<std::array<bool, 8>, 16>;

std::array<Glyph, 256> FontChart() {
  CellMemory chart{};
  for (int c = 0; c < 256; ++c) chart[2 * c] = static_cast<uint8_t>(c), chart[2 * c + 1] = 0x0F;
  for (size_t at = 512; at < chart.size(); at += 2) chart[at] = ' ', chart[at + 1] = 0x07;
  std::string why;
  const std::string png = PicturePng(chart, why);
  const Picture picture = DecodePng(png);
  std::array<Glyph, 256> glyphs{};
  if (picture.width != 640) return glyphs;
  for (int c = 0; c < 256; ++c) {
    for (uint32_t y = 0; y < 16; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        glyphs[c][y][x] = picture.At((c % 80) * 8 + x, (c / 80) * 16 + y) != kVga[0];
      }
    }
  }
  return glyphs;
}

// The first cell of the picture that is not cells' glyph in its colours.
std::string PictureDifference(const Picture& picture, const CellMemory& cells,
                              const std::array<Glyph, 256>& font, const std::string& name) {
  if (picture.width != 640 || picture.height != 400) {
    return name + ": the picture is " + std::to_string(picture.width) + " by " +
           std::to_string(picture.height);
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      const Glyph& glyph = font[cells[at]];
      const uint32_t fg = kVga[cells[at + 1] & 15], bg = kVga[cells[at + 1] >> 4];
      for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          const uint32_t shown = picture.At((col - 1) * 8 + x, (row - 1) * 16 + y);
          if (shown != (glyph[y][x] ? fg : bg)) {
            char cell[64];
            std::snprintf(cell, sizeof cell, ": %02x in %02x wanted, pixel %06x", cells[at],
                          cells[at + 1], shown);
            return Where(name, col, row) + cell;
          }
        }
      }
    }
  }
  return "";
}

// --- The page ----------------------------------------------------------------

// What shows at the middle of each cell of each screen of the page, read
// by a script in the browser: screen|row|col|code point|colour|background.
const char kMeasure[] = R"(<script>
const lines = [];
document.querySelectorAll('.screen').forEach((screen, index) => {
  screen.scrollIntoView();
  const cells = screen.querySelectorAll(':scope > div > span');
  const first = cells[0].getBoundingClientRect();
  for (let row = 0; row < 25; row++) {
    for (let col = 0; col < 80; col++) {
      const at = document.elementFromPoint(first.left + (col + 0.5) * first.width,
                                           first.top + (row + 0.5) * first.height);
      const style = getComputedStyle(at);
      lines.push([index, row + 1, col + 1, at.textContent.codePointAt(0), style.color,
                  style.backgroundColor].join('|'));
    }
  }
});
const out = document.createElement('pre');
out.id = 'cells';
out.textContent = lines.join('\n');
document.body.appendChild(out);
</script>
)";

std::string CssColour(int colour) {
  const uint32_t rgb = kVga[colour & 15];
  return "rgb(" + std::to_string(rgb >> 16) + ", " + std::to_string(rgb >> 8 & 255) + ", " +
         std::to_string(rgb & 255) + ")";
}

// The code point a page shows for a byte; a blank as a space.
uint32_t PageCodePoint(uint8_t byte) {
  const char32_t c = Cp437ToUnicode(byte);
  return c == 0xA0 ? 0x20 : static_cast<uint32_t>(c);
}

// Every screen's page, one document: the first page whole, the others'
// screens after its own, then the script. One browser run for them all.
std::vector<std::string> PageDifferences(const std::vector<Screen>& screens, TempDir& dir,
                                         const std::string& browser) {
  std::vector<std::string> found;
  std::string document;
  for (size_t i = 0; i < screens.size(); ++i) {
    const std::string file = dir / ("page" + std::to_string(i) + ".ANS");
    WriteAll(file, screens[i].bytes);
    const RunResult made = Tvxshow({"--html", file, dir / "page.html"});
    if (made.status != 0) return {screens[i].name + ": tvxshow --html: " + made.errors};
    const std::string page = ReadAll(dir / "page.html");
    if (i == 0) {
      document = page;
      continue;
    }
    const size_t from = page.find("<div class=\"screen\">");
    const size_t to = page.rfind("</body>");
    document.insert(document.rfind("</body>"), page.substr(from, to - from));
  }
  document.insert(document.rfind("</body>"), kMeasure);
  WriteAll(dir / "measured.html", document);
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
  if (from == std::string::npos) return {"the browser measured nothing: " + shown.errors};
  std::istringstream lines(
      shown.output.substr(from + 16, shown.output.find("</pre>", from) - from - 16));
  size_t measured = 0;
  for (std::string line; std::getline(lines, line); ++measured) {
    std::istringstream fields(line);
    std::string index, row, col, code, fg, bg;
    for (std::string* field : {&index, &row, &col, &code, &fg, &bg})
      std::getline(fields, *field, '|');
    const Screen& screen = screens.at(std::stoul(index));
    const int x = std::stoi(col), y = std::stoi(row);
    const size_t at = CellOffset(x, y);
    const uint8_t ch = screen.cells[at], attr = screen.cells[at + 1];
    uint32_t shown_code = static_cast<uint32_t>(std::stoul(code));
    if (shown_code == 0xA0) shown_code = 0x20;
    const bool blank = PageCodePoint(ch) == 0x20;
    if (shown_code != PageCodePoint(ch) || (!blank && fg != CssColour(attr)) ||
        bg != CssColour(attr >> 4)) {
      found.push_back(Where(screen.name, x, y) + ": " + code + " " + fg + " on " + bg);
    }
  }
  if (measured != screens.size() * 80 * 25)
    found.push_back("cells measured: " + std::to_string(measured));
  return found;
}

TEST(ScreenViews, ThePageAndThePictureShowTheCellsOfEachScreen) {
  const std::vector<Screen> screens = Screens();
  TempDir dir;
  if (!CanMakePictures()) GTEST_SKIP() << "built without libansilove";
  const std::array<Glyph, 256> font = FontChart();
  ASSERT_NE(font['A'], font[' ']) << "the chart of the font is empty";
  for (const Screen& screen : screens) {
    WriteAll(dir / "SCREEN.ANS", screen.bytes);
    const RunResult made = Tvxshow({"--png", dir / "SCREEN.ANS", dir / "screen.png"});
    ASSERT_EQ(made.status, 0) << screen.name << ": " << made.errors;
    EXPECT_EQ(
        PictureDifference(DecodePng(ReadAll(dir / "screen.png")), screen.cells, font, screen.name),
        "");
  }
  const std::string browser = Installed({"chromium-headless-shell", "chromium"});
  if (browser.empty()) GTEST_SKIP() << "no headless Chromium (chromium-headless-shell)";
  if (Emulated()) GTEST_SKIP() << "the browser is no emulated program";
  const std::vector<std::string> differences = PageDifferences(screens, dir, browser);
  for (size_t i = 0; i < differences.size() && i < 20; ++i) ADD_FAILURE() << differences[i];
}

// The SVG chart drawn by headless Chromium: each point's marks in its
// series' colour where the chart puts them (the users' drawn last, on top;
// the others where no other mark is near).
TEST(ScreenViews, TheChartIsDrawnInItsSeriesColoursWhereItsPointsAre) {
  const std::string browser = Installed({"chromium-headless-shell", "chromium"});
  if (browser.empty()) GTEST_SKIP() << "no headless Chromium (chromium-headless-shell)";
  if (Emulated()) GTEST_SKIP() << "the browser is no emulated program";
  TempDir dir;
  const std::vector<HistoryPoint> all = BoardHistory();
  const std::vector<HistoryPoint> points(all.begin(), all.begin() + 30);
  const std::string svg = ChartSvg(points, points.back().time, 3600, "609");
  WriteAll(dir / "chart.svg", svg);
  RunOptions render;
  render.arguments = {
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + dir / "profile",
      "--window-size=" + std::to_string(kChartWidth) + "," + std::to_string(kChartHeight),
      "--screenshot=" + dir / "chart.png",
      "file://" + dir / "chart.svg"};
  if (::geteuid() == 0) render.arguments.insert(render.arguments.begin(), "--no-sandbox");
  const RunResult shown = RunProgram(browser, render);
  ASSERT_TRUE(Exists(dir / "chart.png")) << shown.errors;
  const Picture picture = DecodePng(ReadAll(dir / "chart.png"));
  ASSERT_EQ(picture.width, static_cast<uint32_t>(kChartWidth));
  ASSERT_EQ(picture.height, static_cast<uint32_t>(kChartHeight));
  // The marks, as the SVG places them, by series.
  struct Mark {
    std::string series;
    double x, y;
  };
  std::vector<Mark> marks;
  const std::regex circle(R"re(<circle class="([a-z]+)" cx="([0-9.]+)" cy="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator();
       ++it) {
    marks.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
  }
  ASSERT_EQ(marks.size(), 3 * points.size());
  const std::map<std::string, uint32_t> colours = {
      {"users", 0x55ffff}, {"local", 0x55ff55}, {"distant", 0xff5555}};
  int checked = 0;
  for (const Mark& m : marks) {
    bool covered = false;
    for (const Mark& other : marks) {
      if (&other != &m && other.series != m.series && std::abs(other.x - m.x) < 8 &&
          std::abs(other.y - m.y) < 8) {
        covered = m.series != "users";
      }
    }
    if (covered) continue;
    const uint32_t at = picture.At(static_cast<uint32_t>(std::lround(m.x)),
                                   static_cast<uint32_t>(std::lround(m.y)));
    EXPECT_EQ(at, colours.at(m.series)) << m.series << " at " << m.x << "," << m.y;
    ++checked;
  }
  EXPECT_GE(checked, static_cast<int>(2 * points.size()));
}

// --- The terminal preview ----------------------------------------------------

// The code page 437 byte that shows as c: the lowest of those that do,
// and a blank for a space.
uint8_t GlyphByte(char32_t c) {
  static const std::map<char32_t, uint8_t> bytes = [] {
    std::map<char32_t, uint8_t> m;
    for (int b = 255; b >= 0; --b)
      m[Cp437ToUnicode(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
    m[0x20] = ' ';
    return m;
  }();
  const auto found = bytes.find(c);
  return found == bytes.end() ? '?' : found->second;
}

// The cells of one row of tmux's capture (capture-pane -e -N): its SGR
// codes as the PC's attributes, its UTF-8 glyphs as code page 437 bytes.
// A default colour (39, 49, none set) is no PC colour: 0xFF, which no
// cell holds.
// The colours carry on from row to row, as tmux writes them.
void DecodeCaptureRow(const std::string& line, int row, CellMemory& cells, int& fg, int& bg) {
  int col = 1;
  const auto& kAnsi = kColourOrder;
  for (size_t i = 0; i < line.size() && col <= kColumns;) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      const size_t end = line.find('m', i);
      std::istringstream codes(line.substr(i + 2, end - i - 2));
      for (std::string code; std::getline(codes, code, ';');) {
        const int n = code.empty() ? 0 : std::stoi(code);
        if (n == 0) fg = bg = -1;
        if (n >= 30 && n <= 37) fg = kAnsi[n - 30];
        if (n >= 90 && n <= 97) fg = kAnsi[n - 90] | 8;
        if (n >= 40 && n <= 47) bg = kAnsi[n - 40];
        if (n >= 100 && n <= 107) bg = kAnsi[n - 100] | 8;
        if (n == 39) fg = -1;
        if (n == 49) bg = -1;
      }
      i = end + 1;
      continue;
    }
    const auto b = [&](size_t k) { return static_cast<uint8_t>(line[i + k]); };
    char32_t c = b(0);
    size_t length = 1;
    if (b(0) >= 0xF0)
      c = (b(0) & 7) << 18 | (b(1) & 63) << 12 | (b(2) & 63) << 6 | (b(3) & 63), length = 4;
    else if (b(0) >= 0xE0)
      c = (b(0) & 15) << 12 | (b(1) & 63) << 6 | (b(2) & 63), length = 3;
    else if (b(0) >= 0xC0)
      c = (b(0) & 31) << 6 | (b(1) & 63), length = 2;
    i += length;
    const size_t at = CellOffset(col++, row);
    cells[at] = GlyphByte(c);
    cells[at + 1] = fg < 0 || bg < 0 ? 0xFF : static_cast<uint8_t>(fg | bg << 4);
  }
}

// The cells a blank shows as: the page's rule, byte 0 and 0xFF are blanks.
CellMemory AsShown(CellMemory cells) {
  for (size_t at = 0; at < cells.size(); at += 2) {
    if (cells[at] == 0 || cells[at] == 0xFF) cells[at] = ' ';
  }
  return cells;
}

TEST(ScreenViews, TheTerminalPreviewShowsTheCellsOfEachScreen) {
  const std::string tmux = Installed({"tmux"});
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  if (Emulated()) GTEST_SKIP() << "tmux starts no emulated program";
  TempDir dir;
  // A server of its own for each screen: one that is shutting down after
  // its last session must not take the next screen's with it.
  std::string socket;
  auto tm = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-S", socket, "-f", "/dev/null"});
    RunOptions options;
    options.arguments = arguments;
    return RunProgram(tmux, options);
  };
  int n = 0;
  for (const Screen& screen : Screens()) {
    const std::string file = dir / ("S" + std::to_string(++n) + ".ANS");
    WriteAll(file, screen.bytes);
    const std::string session = "s" + std::to_string(n);
    socket = dir / ("tmux" + std::to_string(n));
    // A line above, so that the 25 rows are made room for below it; the
    // mark after them says that the preview has been read whole.
    ASSERT_EQ(tm({"new-session", "-d", "-x", "80", "-y", "28", "-s", session,
                  "printf 'above\\n'; " + kTvxshow + " " + file +
                      "; printf '%s\\n' end-of-preview; exec sleep 600"})
                  .status,
              0);
    // Polled until the mark is shown, however long that takes on a loaded
    // machine; the deadline only ends a hang.
    std::string captured;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      captured = tm({"capture-pane", "-p", "-e", "-N", "-t", session}).output;
      if (captured.find("end-of-preview") != std::string::npos ||
          std::chrono::steady_clock::now() > deadline) {
        break;
      }
      ::usleep(10000);  // between two looks, not a wait for anything
    }
    tm({"kill-server"});
    std::istringstream lines(captured);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_GE(rows.size(), 27u) << screen.name << ":\n" << captured;
    EXPECT_NE(rows[0].find("above"), std::string::npos) << screen.name;
    CellMemory shown{};
    int fg = -1, bg = -1;
    for (int row = 1; row <= kRows; ++row) DecodeCaptureRow(rows[row], row, shown, fg, bg);
    const CellMemory wanted = AsShown(screen.cells);
    EXPECT_TRUE(AsShown(shown) == wanted)
        << screen.name << DescribeDifference(wanted, AsShown(shown));
  }
}

// --- DOSBox --------------------------------------------------------------------

// A DOS program that writes the 80 by 25 cells of the text screen
// (B800:0000, 4000 bytes) to CELLS.BIN: create, write, close, exit.
const std::string kDumpCom(
    "\xB4\x3C\x31\xC9\xBA\x22\x01\xCD\x21\x89\xC3\xB8\x00\xB8\x8E\xD8\x31\xD2\xB9\xA0\x0F\xB4\x40"
    "\xCD\x21\xB4\x3E\xCD\x21\xB8\x00\x4C\xCD\x21"
    "CELLS.BIN\x00",
    44);

TEST(ScreenViews, DosboxShowsTheCellsOfTheScreensItsConsoleCovers) {
  const std::string dosbox = Installed({"dosbox"});
  if (dosbox.empty()) GTEST_SKIP() << "DOSBox is not installed";
  if (Emulated()) GTEST_SKIP() << "a cross build's DOSBox test runs on the build machine";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "c").c_str(), 0700), 0);
  WriteAll(dir / "c/DUMP.COM", kDumpCom);
  // Each screen typed on a cleared screen in light grey (ESC[0m ESC[2J,
  // which the model takes alike), its cells dumped and kept as Rn.BIN.
  std::string batch = "@echo off\r\n";
  std::vector<Screen> typed;
  for (const Screen& screen : Screens()) {
    if (!screen.dosbox) continue;
    typed.push_back(screen);
    const std::string n = std::to_string(typed.size());
    WriteAll(dir / ("c/R" + n + ".ANS"), "\x1b[0m\x1b[2J" + screen.bytes);
    batch += "cls\r\ntype R" + n + ".ANS\r\nDUMP\r\nren CELLS.BIN R" + n + ".BIN\r\n";
  }
  WriteAll(dir / "c/RUN.BAT", batch + "exit\r\n");
  WriteAll(dir / "dosbox.conf",
           "[autoexec]\n@echo off\nmount c \"" + dir / "c" + "\"\nc:\ncall RUN.BAT\nexit\n");
  RunOptions options;
  options.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  options.arguments = {"-s", "KILL", "300", dosbox, "-conf", dir / "dosbox.conf", "-exit"};
  const RunResult run = RunProgram("/usr/bin/timeout", options);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  for (size_t i = 0; i < typed.size(); ++i) {
    const std::string dumped = ReadAll(dir / ("c/R" + std::to_string(i + 1) + ".BIN"));
    ASSERT_EQ(dumped.size(), kCellMemorySize) << typed[i].name;
    CellMemory cells;
    std::copy(dumped.begin(), dumped.end(), cells.begin());
    EXPECT_TRUE(cells == typed[i].cells)
        << typed[i].name << DescribeDifference(typed[i].cells, cells);
  }
}

}  // namespace
}  // namespace tvx::testing
