// The model against the table of screens: each byte sequence gives the
// cells a caller's PC shows, fed whole and a byte at a time.
#include "ansi/pc_screen.h"

#include <gtest/gtest.h>

#include "tests/support/screen_cases.h"

namespace tvx {
namespace {

TEST(PcScreen, GivesTheCellsOfEachScreen) {
  for (const testing::ScreenCase& c : testing::ScreenCases()) {
    const CellMemory expected = testing::ExpectedCells(c);
    PcScreen whole;
    whole.Feed(c.bytes);
    EXPECT_TRUE(whole.cells() == expected)
        << c.name << testing::DescribeDifference(expected, whole.cells());
    PcScreen bytewise;
    for (const char byte : c.bytes) bytewise.Feed(static_cast<uint8_t>(byte));
    EXPECT_TRUE(bytewise.cells() == expected) << c.name << " (a byte at a time)";
  }
}

TEST(PcScreen, EndsAtCtrlZAndKeepsItsCursorOnTheScreen) {
  PcScreen screen;
  const uint8_t moves[] = {0x1B, '[', '9', '9', ';', '9', '9', 'H'};
  EXPECT_TRUE(screen.Feed(moves));
  EXPECT_EQ(screen.cursor_x(), 80);
  EXPECT_EQ(screen.cursor_y(), 25);
  const uint8_t rest[] = {'A', 0x1A, 'B'};
  EXPECT_FALSE(screen.Feed(rest));
  EXPECT_TRUE(screen.ended());
  EXPECT_FALSE(screen.Feed(uint8_t{'C'}));
  // The A at the last cell scrolled the screen; nothing after the Ctrl-Z.
  EXPECT_EQ(screen.cells()[CellOffset(80, 24)], 'A');
  EXPECT_EQ(screen.cursor_x(), 1);
  EXPECT_EQ(screen.cursor_y(), 25);
}

}  // namespace
}  // namespace tvx
