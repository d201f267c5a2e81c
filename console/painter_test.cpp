/*
 * Checks the painter in two ways. Random frames are painted, fed to a model of a terminal and
 * compared cell by cell, so any byte sequence with the right result passes. The other tests fix
 * the exact bytes for a small change and for single attributes. In the random test shown and the
 * model live on from frame to frame, so an error in the painter's bookkeeping can surface in a
 * later frame.
 */
#include "console/painter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "tests/support/vt_model.h"

namespace tvx {
namespace {

// How a cell looks: blanks differ only in their background.
std::pair<uint8_t, uint8_t> Look(uint8_t ch, uint8_t attr) {
  // The painter has a Look of its own with the same rule; a change to which bytes count as blank
  // has to be made in both.
  if (ch == ' ' || ch == 0 || ch == 255) return {' ', static_cast<uint8_t>(attr & 0x70)};
  return {ch, attr};
}

// Checks every cell, every attribute and the cursor of the model against
// the frame; returns the first difference, or "".
std::string Compare(const testing::VtModel& vt, const CellMemory& cells, int x, int y) {
  if (vt.error()) return "the painter sent a sequence outside the model";
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      if (Look(vt.Char(col, row), vt.Attr(col, row)) != Look(cells[at], cells[at + 1])) {
        char text[96];
        std::snprintf(text, sizeof text, "cell %d,%d: shown %02X/%02X, wanted %02X/%02X", col, row,
                      vt.Char(col, row), vt.Attr(col, row), cells[at], cells[at + 1]);
        return text;
      }
    }
  }
  if (vt.x() != x || vt.y() != y) return "cursor";
  return "";
}

// Random frames, each a few changes away from the one before, as an
// editor's screens are; now and then the terminal loses what it showed.
void ChangeFrame(std::mt19937& random, CellMemory& cells) {
  static constexpr uint8_t kAttrs[] = {0x07, 0x70, 0x08, 0x0F, 0x1E, 0x4F, 0x87, 0x00, 0x77};
  static constexpr uint8_t kChars[] = {' ', 'A', 'z', 0, 255, 0xC4, 0xDA, 0xDB, 1, 27, 127, 0xB0};
  const int changes = 1 + static_cast<int>(random() % 6);
  for (int c = 0; c < changes; ++c) {
    const int row = 1 + static_cast<int>(random() % kRows);
    const int col = 1 + static_cast<int>(random() % kColumns);
    const int length = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 80 : 6));
    const bool any_attr = random() % 4 == 0;
    // The moduli 9 here and 12 below are the lengths of kAttrs and kChars and must change with
    // them.
    const uint8_t attr = any_attr ? static_cast<uint8_t>(random()) : kAttrs[random() % 9];
    for (int i = 0; i < length && col + i <= kColumns; ++i) {
      const size_t at = CellOffset(col + i, row);
      cells[at] = random() % 5 == 0 ? static_cast<uint8_t>(random()) : kChars[random() % 12];
      cells[at + 1] = random() % 3 == 0 ? static_cast<uint8_t>(random()) : attr;
    }
  }
}

TEST(Painter, EveryFrameShowsAsTheCellsAt256And16And8Colours) {
  int frames = 0;
  for (const int colours : {256, 16, 8}) {
    // The seed is the number of colours, so each run draws the same frames and a failing frame
    // number can be reproduced.
    std::mt19937 random(static_cast<unsigned>(colours));
    testing::VtModel vt(colours);
    ShownScreen shown;
    CellMemory cells;
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    for (int frame = 0; frame < 3000; ++frame) {
      ChangeFrame(random, cells);
      // Both fields are reset: valid makes Paint clear the screen, and attr makes it send the
      // colours first, which it would skip if 0x07 still counted as set.
      if (random() % 50 == 0) shown.valid = false, shown.attr = -1;  // a resize
      const int x = 1 + static_cast<int>(random() % kColumns);
      const int y = 1 + static_cast<int>(random() % kRows);
      std::string bytes;
      Paint({cells, x, y}, shown, colours, bytes);
      vt.Feed(bytes);
      const std::string difference = Compare(vt, cells, x, y);
      // Stops at the first difference, since later frames build on this one and would mostly
      // repeat it.
      ASSERT_EQ(difference, "") << colours << " colours, frame " << frame;
      ++frames;
    }
  }
  std::printf("painter: %d random frames replayed, every cell and the cursor as drawn\n", frames);
}

TEST(Painter, SendsNothingForAnUnchangedFrameAndOnlyTheChange) {
  CellMemory cells;
  for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 'x', cells[i + 1] = 0x07;
  ShownScreen shown;
  std::string first;
  Paint({cells, 1, 1}, shown, 256, first);
  std::string again;
  // The cells match and the cursor already stands at 1,1, so neither a glyph nor a move is due.
  Paint({cells, 1, 1}, shown, 256, again);
  EXPECT_EQ(again, "");
  cells[CellOffset(10, 5)] = 'y';
  std::string change;
  Paint({cells, 1, 1}, shown, 256, change);
  // Row 5 is more than one row from the cursor, so the move is absolute. The attribute is still
  // 0x07 and sends nothing. After the glyph the cursor is at 11,5 and goes back to 1,1, again by
  // an absolute move.
  EXPECT_EQ(change, "\x1b[5;10Hy\x1b[1;1H");
}

TEST(Painter, ColoursAsTheTerminalHasThem) {
  struct Case {
    uint8_t attr;
    int colours;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, 256, "\x1b[0m"},      {0x70, 256, "\x1b[0;7m"}, {0x08, 256, "\x1b[0;90m"},
      {0x08, 8, "\x1b[0;1;30m"},   {0x0F, 16, "\x1b[0;97m"}, {0x1E, 256, "\x1b[0;93;44m"},
      {0x81, 256, "\x1b[0;34;5m"},
  };
  // In 0x1E the foreground 14 is bright and gives 93, and the background 1 gives 44. In 0x81 the
  // top bit adds the 5 for blink after foreground 1 as 34.
  for (const Case& c : cases) {
    std::string out;
    AppendAttribute(c.attr, c.colours, out);
    EXPECT_EQ(out, c.sgr) << int{c.attr} << " at " << c.colours;
  }
}

}  // namespace
}  // namespace tvx
