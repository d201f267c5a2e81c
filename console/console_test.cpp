/*
 * Drives a Console over a HeadlessTerminal and checks its cells, its cursor, TextAttr and what its
 * read calls return. A test scripts its keys first and then calls ReadKey or ReadLine, which take
 * them from the terminal's queue. Output is judged from Cells(), because this terminal's Present
 * does nothing. The request made by RequestBreak belongs to no fixture, so the test that makes it
 * also has to clear it.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/headless_terminal.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"

namespace tvx {
namespace {

// The terminal is declared first because members are built in that order and the console is given
// the terminal when it is built.
struct Fixture {
  HeadlessTerminal terminal;
  Console console{terminal};
  Fixture() { console.Open(); }

  // Characters and attributes alternate: cell (1, 2) has its character at byte 160 and its
  // attribute at 161.
  uint8_t Char(int x, int y) const { return console.Cells()[CellOffset(x, y)]; }
  uint8_t Attr(int x, int y) const { return console.Cells()[CellOffset(x, y) + 1]; }
  std::string Row(int y, int from = 1, int to = 80) const {
    std::string text;
    for (int x = from; x <= to; ++x) text += static_cast<char>(Char(x, y));
    return text;
  }
};

TEST(Console, WriteTextHandlesTheControlBytes) {
  struct Case {
    std::string text;
    int x, y;          // cursor afterwards
    std::string row1;  // columns 1 to 6 of row 1
  };
  // A line feed keeps the column, so X in the third case lands at column 4 of row 2. The last case
  // gives its lengths because a NUL would otherwise end the string.
  const Case cases[] = {
      {"abc", 4, 1, "abc   "},
      {"abc\rX", 2, 1, "Xbc   "},
      {"abc\nX", 5, 2, "abc   "},
      {"abc\r\n", 1, 2, "abc   "},
      {"ab\b\bX", 2, 1, "Xb    "},  // BS moves back and erases nothing
      {"\b\bX", 2, 1, "X     "},    // and stops at column 1
      {"a\x07z", 3, 1, "az    "},   // BEL beeps and shows nothing
      {std::string("\x01\x1b\0", 3), 4, 1, std::string("\x01\x1b\0   ", 6)},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.console.WriteText(c.text);
    EXPECT_EQ(f.console.WhereX(), c.x) << c.text;
    EXPECT_EQ(f.console.WhereY(), c.y) << c.text;
    EXPECT_EQ(f.Row(1, 1, 6), c.row1) << c.text;
  }
  Fixture f;
  f.console.WriteText("\a\a");
  EXPECT_EQ(f.terminal.beeps(), 2);
}

TEST(Console, WrapsAtColumn80AndScrollsBelowRow25) {
  Fixture f;
  f.console.WriteText(std::string(80, 'a') + "b");
  EXPECT_EQ(f.Char(1, 2), 'b');
  EXPECT_EQ(f.console.WhereX(), 2);

  f.console.SetTextColor(14);
  f.console.GotoXY(1, 1);
  f.console.WriteText("top");
  f.console.GotoXY(80, 25);
  f.console.WriteText("z");  // the last cell: the screen scrolls up one row
  EXPECT_EQ(f.console.WhereX(), 1);
  EXPECT_EQ(f.console.WhereY(), 25);
  EXPECT_EQ(f.Char(1, 1), 'b');  // row 2 moved up
  EXPECT_EQ(f.Char(80, 24), 'z');
  EXPECT_EQ(f.Row(25), std::string(80, ' '));
  EXPECT_EQ(f.Attr(1, 25), f.console.TextAttr);  // the new row is blank in TextAttr

  f.console.GotoXY(5, 25);
  f.console.WriteText("\r\n");  // a line end on row 25 scrolls too
  EXPECT_EQ(f.Char(80, 23), 'z');
}

TEST(Console, GotoXYIgnoresPlacesOffTheScreen) {
  Fixture f;
  f.console.GotoXY(10, 5);
  // Each pair breaks at least one bound, and a good coordinate is not applied by itself: (1, 26)
  // leaves x at 10.
  for (const auto& [x, y] : {std::pair{0, 5}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}}) {
    f.console.GotoXY(x, y);
    EXPECT_EQ(f.console.WhereX(), 10);
    EXPECT_EQ(f.console.WhereY(), 5);
  }
  f.console.GotoXY(80, 25);
  EXPECT_EQ(f.console.WhereX(), 80);
}

TEST(Console, SetsColoursAsThePcDoes) {
  Fixture f;
  // Bit 7 is blink, bits 4 to 6 are the background and bits 0 to 3 the foreground: 0x80 + 1 * 16 +
  // 14.
  f.console.TextAttr = 0x9E;  // blink, blue background, yellow
  f.console.SetTextColor(7);
  EXPECT_EQ(f.console.TextAttr, 0x17);  // blink cleared, background kept
  f.console.SetTextColor(18);
  EXPECT_EQ(f.console.TextAttr, 0x92);  // above 15: mod 16 with blink
  f.console.SetTextBackground(12);
  EXPECT_EQ(f.console.TextAttr, 0xC2);  // mod 8, the rest kept
  f.console.SetTextBackground(0);
  f.console.ClearScreen();
  EXPECT_EQ(f.Attr(40, 12), 0x82);
  EXPECT_EQ(f.console.WhereX(), 1);
}

// Types keys into ReadLine(max); returns the line and what row 1 shows.
std::pair<std::string, std::string> Line(const std::vector<KeyEvent>& keys, int max,
                                         Console* reuse = nullptr, HeadlessTerminal* t = nullptr) {
  // reuse and t go together: with reuse alone the keys would go to own_terminal, which that
  // console does not read.
  HeadlessTerminal own_terminal;
  HeadlessTerminal& terminal = t != nullptr ? *t : own_terminal;
  Console own(terminal);
  Console& console = reuse != nullptr ? *reuse : own;
  if (reuse == nullptr) console.Open();
  for (const KeyEvent& k : keys) terminal.Key(k.ch, k.scan);
  console.GotoXY(1, 1);
  // Wipes what an earlier call echoed on a reused console, so the row read below holds this line
  // only.
  console.ClearScreen();
  std::string line = console.ReadLine(max);
  std::string row;
  for (int x = 1; x <= 20; ++x) row += static_cast<char>(console.Cells()[CellOffset(x, 1)]);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return {line, row};
}

std::vector<KeyEvent> Keys(const std::string& text) {
  std::vector<KeyEvent> keys;
  for (const char c : text) keys.push_back({static_cast<uint8_t>(c), 0});
  return keys;
}

TEST(Console, ReadLineEditsTheLine) {
  struct Case {
    std::string keys;
    int max;
    std::string line, shown;
  };
  // max limits the line returned, not the echo: 20 letters with max 12 return 12 and show 20.
  const Case cases[] = {
      {"\r", 12, "", ""},
      {"ABCDEFGHIJKLMNOPQRST\r", 12, "ABCDEFGHIJKL", "ABCDEFGHIJKLMNOPQRST"},
      {"12345\r", 3, "123", "12345"},
      {"abc\bd\r", 12, "abd", "abd"},
      {"abc\x13\x13x\r", 12, "ax", "ax"},  // Ctrl-S erases too
      {"\b\bok\r", 12, "ok", "ok"},        // nothing to erase
      {"abc\x1bxy\r", 12, "xy", "xy"},     // Esc erases all
      {"abc\x01z\r", 12, "z", "z"},        // Ctrl-A too
      {"a\x1a\x02\tb\r", 12, "ab", "ab"},  // other control keys are ignored
  };
  for (const Case& c : cases) {
    const auto [line, shown] = Line(Keys(c.keys), c.max);
    EXPECT_EQ(line, c.line) << c.keys;
    EXPECT_EQ(shown, c.shown) << c.keys;
  }
  // A key without a character, such as Up, is ignored whole.
  EXPECT_EQ(Line({{'a', 0}, {0, 72}, {'b', 0}, {13, 0}}, 12).first, "ab");
}

TEST(Console, ReadLineHoldsAtMost126Characters) {
  const auto [line, shown] = Line(Keys(std::string(200, 'x') + "\r"), 255);
  EXPECT_EQ(line, std::string(126, 'x'));
}

TEST(Console, CtrlDAndCtrlFRestoreThePreviousLine) {
  // One console serves all the calls, since the previous line is kept from one ReadLine to the
  // next.
  HeadlessTerminal terminal;
  Console console(terminal);
  console.Open();
  EXPECT_EQ(Line(Keys("HELLO.ANS\r"), 12, &console, &terminal).first, "HELLO.ANS");
  EXPECT_EQ(Line(Keys("\x04\x04\r"), 12, &console, &terminal).first, "HE");
  // The shorter HE has not cut the remembered text, so Ctrl-F still brings all nine characters
  // back.
  EXPECT_EQ(Line(Keys("\x06\r"), 12, &console, &terminal).first, "HELLO.ANS");
  // Typing over the start keeps the rest for next time.
  EXPECT_EQ(Line(Keys("JE\r"), 12, &console, &terminal).first, "JE");
  EXPECT_EQ(Line(Keys("\x06\r"), 12, &console, &terminal).first, "JELLO.ANS");
  // J replaces the first character, Ctrl-D brings back the second, E, and Ctrl-F the rest from the
  // third.
  EXPECT_EQ(Line(Keys("J\x04\x06\r"), 12, &console, &terminal).first, "JELLO.ANS");
}

TEST(Console, ABreakEndsTheNextKeyReadWithCaretC) {
  Fixture f;
  f.terminal.Type("abc");
  f.console.GotoXY(1, 3);
  RequestBreak();
  // Stays 0 when nothing is thrown, so the check for 255 also proves that Stop came.
  int status = 0;
  try {
    f.console.ReadKey();
  } catch (const Stop& stop) {
    status = stop.status();
  }
  // Cleared before the checks, or the request would still stand for tests that run after this one.
  ClearBreak();
  EXPECT_EQ(status, 255);
  EXPECT_EQ(f.Row(3, 1, 3), "^C ");
  EXPECT_EQ(f.console.WhereY(), 4);
  EXPECT_EQ(f.terminal.keys_left(), 0u);  // waiting keys are dropped
}

TEST(Console, KeysWithoutACharacterComeAsZeroThenTheScanCode) {
  Fixture f;
  f.terminal.Key(0, 72);
  f.terminal.Key('x');
  EXPECT_EQ(f.console.ReadKey(), 0);
  EXPECT_TRUE(f.console.KeyPressed());
  // The second half of the first event: two events take three reads.
  EXPECT_EQ(f.console.ReadKey(), 72);
  EXPECT_EQ(f.console.ReadKey(), 'x');
  EXPECT_FALSE(f.console.KeyPressed());
}

}  // namespace
}  // namespace tvx
