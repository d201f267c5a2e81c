/*
 * Drives the light bar through a headless terminal and checks both the number it returns and the
 * cells it leaves on the screen. Keys are queued before the bar runs, so a test needs no second
 * thread; the bar then takes them until Enter or Esc. Menu sets up the terminal, console and bar,
 * and its labels are added in a fixed order that the expected numbers and rows rely on.
 */
#include "editor/light_bar.h"

#include <gtest/gtest.h>

#include "console/headless_terminal.h"
#include "runtime/kernel/signals.h"

namespace tvx {
namespace {

// Each event is a character, then a scan code. The cursor keys have character 0, so only the scan
// code tells them apart.
constexpr KeyEvent kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77}, kHome{0, 71}, kEnd{0, 79},
    kEnter{13, 0}, kEsc{27, 0};

// The order of the members matters: console is built on terminal, so terminal must come first and
// be destroyed last.
struct Menu {
  HeadlessTerminal terminal;
  Console console{terminal};
  LightBar bar;
  explicit Menu(int entries, int16_t x = 31, int16_t y = 3, int16_t width = 20) {
    console.Open();
    bar.Init(x, y, width);
    const char* labels[] = {"Set back to default", "Filename to write", "Filename to read",
                            "AreaCode", "Quit"};
    for (int i = 0; i < entries; ++i) bar.AddItem(labels[i]);
  }
  ~Menu() { bar.Done(); }
  // The list must end in Enter or Esc; otherwise the keys run out and the bar throws.
  int16_t Run(std::initializer_list<KeyEvent> keys) {
    for (const KeyEvent& k : keys) terminal.Key(k.ch, k.scan);
    return bar.Run(console);
  }
  // A cell is two bytes, the character and then its attribute.
  uint8_t Char(int x, int y) const { return console.Cells()[CellOffset(x, y)]; }
  uint8_t Attr(int x, int y) const { return console.Cells()[CellOffset(x, y) + 1]; }
};

TEST(LightBar, LimitsTheWidth) {
  // The width is held to 32, the size of a label, and to 80 - x, which leaves column 80 for the
  // box: at x 70 that is 10, at x 49 it is 31.
  const struct {
    int16_t x, width, expected;
  } cases[] = {{31, 20, 20}, {10, 40, 32}, {70, 20, 10}, {48, 32, 32}, {49, 32, 31}};
  for (const auto& c : cases) {
    LightBar bar;
    bar.Init(c.x, 5, c.width);
    EXPECT_EQ(bar.Width, c.expected) << c.x << " " << c.width;
  }
}

// The entries, numbered and placed in order, padded to the width. (How
// the bar moves between them is MovesAroundTheRing's.)
TEST(LightBar, BuildsARingOfPaddedEntries) {
  Menu m(5);
  ASSERT_EQ(m.bar.Count, 5);
  const BarItem* item = m.bar.Head;
  for (int n = 1; n <= 5; ++n, item = item->Next) {
    EXPECT_EQ(item->Number, n);
    EXPECT_EQ(item->Y, 3 + n - 1);
    EXPECT_EQ(item->Label.size(), 20u);
  }
  EXPECT_EQ(m.bar.Head->Label.view(), "Set back to default ");

  Menu narrow(1, 70, 5, 20);
  EXPECT_EQ(narrow.bar.Head->Label.view(), "Set back t");  // cut to the width
}

TEST(LightBar, DrawsTheBoxAroundTheEntries) {
  Menu m(5);
  // Differs from the entries' 0x07, so that the box's colour can be told from theirs.
  m.console.TextAttr = 0x08;
  m.console.GotoXY(12, 18);
  EXPECT_EQ(m.Run({kDown, kEnter}), 2);
  EXPECT_EQ(m.Char(30, 2), 0xDA);
  EXPECT_EQ(m.Char(51, 2), 0xBF);
  EXPECT_EQ(m.Char(30, 8), 0xC0);
  EXPECT_EQ(m.Char(51, 8), 0xD9);
  for (int x = 31; x <= 50; ++x) EXPECT_EQ(m.Char(x, 2), 0xC4);
  for (int y = 3; y <= 7; ++y) {
    EXPECT_EQ(m.Char(30, y), 0xB3);
    EXPECT_EQ(m.Char(51, y), 0xB3);
    EXPECT_EQ(m.Attr(30, y), 0x08);  // the box takes TextAttr
    for (int x = 31; x <= 50; ++x) EXPECT_EQ(m.Attr(x, y), 0x07) << "no bar after Run";
  }
  EXPECT_EQ(m.Char(29, 3), ' ');
  EXPECT_EQ(m.Char(52, 3), ' ');
  EXPECT_EQ(m.Char(31, 7), 'Q');
  EXPECT_EQ(m.console.WhereX(), 12);  // the cursor is back
  EXPECT_EQ(m.console.WhereY(), 18);
  EXPECT_EQ(m.console.TextAttr, 0x07);
}

TEST(LightBar, MovesAroundTheRing) {
  struct Case {
    std::initializer_list<KeyEvent> keys;
    int16_t result;
  };
  // The letters in the last case have the codes of the cursor keys' scan codes ('H' is 72, as Up
  // is), and scan code 59 is no menu key: none may move the bar.
  const Case cases[] = {
      {{kEnter}, 1},
      {{kUp, kEnter}, 5},
      {{kLeft, kEnter}, 5},
      {{kDown, kDown, kEnter}, 3},
      {{kRight, kEnter}, 2},
      {{kEnd, kDown, kEnter}, 1},
      {{kEnd, kEnter}, 5},
      {{kDown, kDown, kHome, kEnter}, 1},
      {{kDown, kEsc}, 0},
      {{{'H', 0}, {'K', 0}, {'M', 0}, {'P', 0}, {'G', 0}, {'O', 0}, {0, 59}, kEnter}, 1},
  };
  for (const Case& c : cases) {
    Menu m(5);
    EXPECT_EQ(m.Run(c.keys), c.result);
  }
  Menu one(1);
  EXPECT_EQ(one.Run({kUp, kDown, kLeft, kRight, kHome, kEnd, kEnter}), 1);
}

TEST(LightBar, ShowsTheBarWhileWaiting) {
  Menu m(5);
  m.terminal.Key(0, 80);
  // When the keys run out, the console ends as on a break; the bar is then
  // on the second entry.
  EXPECT_ANY_THROW(m.bar.Run(m.console));
  ClearBreak();
  EXPECT_EQ(m.Attr(31, 4), 0x70);
  EXPECT_EQ(m.Attr(50, 4), 0x70);
  EXPECT_EQ(m.Attr(31, 3), 0x07);
}

TEST(LightBar, DoneEmptiesTheMenuForANewOne) {
  LightBar empty;
  empty.Init(31, 3, 20);
  empty.Done();
  EXPECT_EQ(empty.Count, 0);
  Menu m(5);
  m.bar.Done();
  EXPECT_EQ(m.bar.Count, 0);
  EXPECT_TRUE(m.bar.Items.empty());
  // Built again after Done, it runs as a new menu.
  m.bar.Init(31, 3, 20);
  m.bar.AddItem("One");
  m.bar.AddItem("Two");
  // Up from the first entry wraps to the second, which shows that the five old entries have left
  // the ring.
  EXPECT_EQ(m.Run({kUp, kEnter}), 2);
  EXPECT_EQ(m.Char(31, 4), 'T');
}

}  // namespace
}  // namespace tvx
