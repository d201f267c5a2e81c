/*
 * Decodes streams into a cell memory filled with 0xEE and checks which bytes changed and how.
 * Guarded puts spare bytes before and after the cells, and Paint hands only the cells to the
 * decoder, so a write outside them shows in the guards. The first tests use small streams made by
 * hand, and the last one decodes the stored logo and checks its layout.
 */
#include "editor/uncrunch.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "console/screen.h"
#include "editor/logo.h"

namespace tvx {
namespace {

// A cell memory with guard bytes on both sides.
struct Guarded {
  static constexpr size_t kGuard = 64;
  // 0xEE stands for a byte not written. A stream that produced it as a character or attribute
  // would make Touched count too few.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kCellMemorySize + 2 * kGuard, 0xEE);
  std::span<uint8_t> cells() { return {bytes.data() + kGuard, kCellMemorySize}; }
  uint8_t ch(int x, int y) { return cells()[CellOffset(x, y)]; }
  uint8_t attr(int x, int y) { return cells()[CellOffset(x, y) + 1]; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      // One pass checks both guards, the front one forwards and the back one from the last byte
      // inwards.
      if (bytes[i] != 0xEE || bytes[bytes.size() - 1 - i] != 0xEE) return false;
    }
    return true;
  }
  size_t Touched() {
    size_t n = 0;
    // Counts bytes, not cells: a painted cell adds two.
    for (const uint8_t b : cells()) n += b != 0xEE;
    return n;
  }
};

void Paint(Guarded& g, const std::vector<uint8_t>& stream) { Uncrunch(stream, g.cells()); }

TEST(Uncrunch, DecodesEveryCode) {
  Guarded g;
  // 0x11 is code 17, background 1, and turns 0x0E into 0x1E. 0x1B is code 27 and flips the top
  // bit, to 0x9E and back to 0x1E. Then 0x03 replaces the low half, which gives 0x13.
  Paint(g, {'a', 0x0E, 'b', 0x11, 'c', 0x1B, 'd', 0x1B, 0x03, 'e', 28, 29, 30, 31, 'f'});
  EXPECT_EQ(g.ch(1, 1), 'a');
  EXPECT_EQ(g.attr(1, 1), 0x00);  // before any colour: black on black
  EXPECT_EQ(g.attr(2, 1), 0x0E);
  EXPECT_EQ(g.attr(3, 1), 0x1E);  // a background keeps the foreground
  EXPECT_EQ(g.attr(4, 1), 0x9E);  // blink toggled on
  EXPECT_EQ(g.attr(5, 1), 0x13);  // off again; a foreground keeps the background
  EXPECT_EQ(g.ch(6, 1), 'f');     // codes 28 to 31 change nothing
  EXPECT_EQ(g.attr(6, 1), 0x13);
  EXPECT_EQ(g.Touched(), 12u);
}

TEST(Uncrunch, RunsCoverOneTo256Cells) {
  Guarded g;
  // The counts 0 and 255 are the two ends of the range. With the 'y' this paints 1 + 256 + 1 = 258
  // cells.
  Paint(g, {0x07, 25, 0, 26, 255, 'x', 'y'});
  EXPECT_EQ(g.ch(1, 1), ' ');
  EXPECT_EQ(g.ch(2, 1), 'x');
  EXPECT_EQ(g.ch(17, 4), 'x');  // cell 257 of the image: row 4, column 17
  EXPECT_EQ(g.ch(18, 4), 'y');
  EXPECT_EQ(g.Touched(), 2u * 258);
}

TEST(Uncrunch, NextRowGoesBelowTheRowStart) {
  Guarded g;
  // One more than a row holds, so the last 'a' runs over into row 2 before the next-row code
  // comes.
  std::vector<uint8_t> stream(81, 'a');
  stream.push_back(24);
  stream.push_back('z');
  Paint(g, stream);
  EXPECT_EQ(g.ch(80, 1), 'a');
  EXPECT_EQ(g.ch(1, 2), 'z');  // the 81st 'a' is overwritten
  EXPECT_EQ(g.ch(2, 2), 0xEE);
}

TEST(Uncrunch, NeverWritesOutsideTheCellsOrReadsPastTheStream) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    size_t touched;
  };
  // Thirty next-row codes put the 'x' on row 31, below the screen, where it must be dropped.
  std::vector<uint8_t> down(30, 24);
  down.push_back('x');
  // In the two cut-off runs only the 'a' before them counts, hence 2 bytes. The last case has
  // eight runs of 256, which is 2048 cells or 4096 bytes, enough to reach the end of the memory.
  const Case cases[] = {
      {"empty", {}, 0},
      {"blank run without its count", {0x07, 'a', 25}, 2},
      {"character run without its character", {0x07, 'a', 26, 3}, 2},
      {"rows below the screen", down, 0},
      {"runs past the end",
       {26, 255, 'x', 26, 255, 'x', 26, 255, 'x', 26, 255, 'x',
        26, 255, 'x', 26, 255, 'x', 26, 255, 'x', 26, 255, 'x'},
       kCellMemorySize},
  };
  for (const Case& c : cases) {
    Guarded g;
    Paint(g, c.stream);
    EXPECT_TRUE(g.GuardsIntact()) << c.name;
    EXPECT_EQ(g.Touched(), c.touched) << c.name;
  }
  // Only the given length counts, whatever follows it in memory.
  Guarded g;
  const uint8_t bytes[] = {0x07, 'a', 'b', 'c'};
  // The length of 2 covers the colour and the 'a', one painted cell.
  Uncrunch({bytes, 2}, g.cells());
  EXPECT_EQ(g.Touched(), 2u);
}

TEST(CrunchedImage, DrawsThreeRowsAroundAFreeMiddle) {
  Guarded g;
  Paint(g, std::vector<uint8_t>(CrunchedImage, CrunchedImage + kCrunchedImageLength));
  EXPECT_LE(CrunchedImage[0], 15);                         // starts with a foreground
  EXPECT_EQ(CrunchedImage[kCrunchedImageLength - 1], 24);  // ends on a next-row code
  const std::set<uint8_t> chars = {32, 219, 220, 223};
  const std::set<uint8_t> attrs = {0x03, 0x08, 0x0B, 0x0F, 0x38, 0x3B};
  std::set<uint8_t> drawn;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      // Cells the image leaves alone are skipped, so the checks below apply to painted cells only.
      if (g.ch(x, y) == 0xEE) continue;
      EXPECT_LE(y, 3) << x << "," << y;
      EXPECT_TRUE(chars.count(g.ch(x, y))) << x << "," << y;
      EXPECT_TRUE(attrs.count(g.attr(x, y))) << x << "," << y;
      // Columns 30 to 51 may hold only blanks without background or blink. Outside them, a row
      // counts as drawn once it has a character other than a blank.
      if (x >= 30 && x <= 51) {
        EXPECT_EQ(g.ch(x, y), ' ') << x << "," << y;
        EXPECT_EQ(g.attr(x, y) & 0xF0, 0) << x << "," << y;
      } else if (g.ch(x, y) != ' ') {
        drawn.insert(static_cast<uint8_t>(y));
      }
    }
    if (y <= 3) {
      // Needed because the loop above skips unpainted cells, and would accept a middle that was
      // never written.
      for (int x = 30; x <= 51; ++x) EXPECT_NE(g.ch(x, y), 0xEE) << "the middle is painted";
    }
  }
  // Without this, a row made up of blanks alone would pass.
  EXPECT_EQ(drawn, (std::set<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(g.GuardsIntact());
}

}  // namespace
}  // namespace tvx
