/*
 * Pairs screen bytes with the cells a PC text screen should show after them, and turns such a pair
 * into a full cell memory and a readable difference. ScreenCases lists the pairs, ExpectedCells
 * paints one pair's runs over a blank screen, and DescribeDifference sets that memory against
 * another one. The table of cases is built once, on the first call, and shared by reference.
 */
#include "tests/support/screen_cases.h"

#include <cstdio>

namespace tvx::testing {
namespace {

std::string Rows(int from, int to) {
  std::string rows;
  for (int row = from; row <= to; ++row) {
    char line[8];
    std::snprintf(line, sizeof line, "L%02d\r\n", row);
    rows += line;
  }
  return rows;
}

// Rows from to to, each "Lnn" from column 1.
std::vector<CellRun> RowCells(int from, int to, int first_row) {
  // first_row is where row from lands after scrolling. Rows(1, 30) scrolls a 25-row screen six
  // times, since the last CR LF moves on to a 31st row; so L07 stands on row 1 and L30 on row 24,
  // which is RowCells(7, 30, 1), and row 25 is blank.
  std::vector<CellRun> runs;
  for (int row = from; row <= to; ++row) {
    char text[8];
    std::snprintf(text, sizeof text, "L%02d", row);
    runs.push_back({1, first_row + row - from, text, 0x07});
  }
  return runs;
}

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

}  // namespace

// Some literals are split or given a length on purpose: "\x18" joined to "B" would be read as one
// longer hex escape, and a string with a NUL in it would end there without its count of 8.
const std::vector<ScreenCase>& ScreenCases() {
  // A run is column, row, text and attribute, with the background in the high four bits and the
  // text colour in the low four. ESC[1;33;44m gives 0x1E; reversed, the colours 6 and 1 change
  // places but the bright bit stays with the text, hence 0x69. Text past column 80 goes on in the
  // next row: ten characters from column 75 put four there, and ED 1 at row 2, column 5 erases 80
  // + 5 = 85 cells.
  static const std::vector<ScreenCase> cases = {
      // Text and the controls.
      {"text in light grey on black", "AB", {{1, 1, "AB", 0x07}}, true},
      {"BEL is not drawn, BS goes back a column", "A\aB\bC", {{1, 1, "AC", 0x07}}, true},
      {"BS stops at column 1", "A\b\b\bB", {{1, 1, "B", 0x07}}, true},
      {"TAB writes blanks to the next multiple of 8",
       "\x1b[41mABCDEFGHIJ\r\tX",
       {{1, 1, Blanks(8) + "XJ", 0x47}},
       true},
      {"TAB near column 80 goes on to the next row",
       "\x1b[1;78HA\tB",
       {{78, 1, "A  ", 0x07}, {1, 2, "B", 0x07}},
       true},
      {"a lone LF starts the next row at column 1",
       "AB\nC",
       {{1, 1, "AB", 0x07}, {1, 2, "C", 0x07}},
       true},
      {"CR goes back to column 1", "ABC\rX", {{1, 1, "XBC", 0x07}}, true},
      {"the other controls are drawn as glyphs",
       std::string("\x01\x02\x00\x7f\x1f\x0b\x0c\x0e", 8),
       {{1, 1, std::string("\x01\x02\x00\x7f\x1f\x0b\x0c\x0e", 8), 0x07}},
       true},
      {"a Ctrl-Z ends the screen", "A\x1a\x1b[2JB", {{1, 1, "A", 0x07}}, true},
      // Wrapping and scrolling.
      {"writing column 80 moves to the next row at once",
       "\x1b[1;75H\x1b[42m1234567890",
       {{75, 1, "1234567890", 0x27}},
       true},
      {"a full row then CR LF leaves a blank row",
       std::string(80, 'x') + "\r\nY",
       {{1, 1, std::string(80, 'x'), 0x07}, {1, 3, "Y", 0x07}},
       true},
      {"a row scrolled in is blank in light grey on black",
       "\x1b[44m\x1b[25;1Hscroll\n\x1b[0mafter",
       {{1, 24, "scroll", 0x17}, {1, 25, "after", 0x07}},
       true},
      {"a screen taller than 25 rows leaves its last 25", Rows(1, 30), RowCells(7, 30, 1), true},
      // Cursor moves.
      {"moves stop at the margins",
       "\x1b[10;10H\x1b[100A\x1b[99Ca\x1b[200B\x1b[99Db",
       {{80, 1, "a", 0x07}, {1, 25, "b", 0x07}},
       true},
      {"ESC[0;0H is ESC[1;1H, a column past 80 is 80",
       "\x1b[3;3HX\x1b[0;0HQ\x1b[5;200HW",
       {{3, 3, "X", 0x07}, {1, 1, "Q", 0x07}, {80, 5, "W", 0x07}},
       true},
      {"save and restore",
       "\x1b[3;3Hs\x1b[s\x1b[10;10Hm\x1b[uu",
       {{3, 3, "su", 0x07}, {10, 10, "m", 0x07}},
       true},
      {"E, F and G",
       "\x1b[5;5HA\x1b[2EB\x1b[FC\x1b[20GD",
       {{5, 5, "A", 0x07}, {1, 7, "B", 0x07}, {1, 6, "C", 0x07}, {20, 6, "D", 0x07}},
       false},
      // Erasures, in the current attribute.
      {"ED 2 erases the screen and homes the cursor",
       "XYZ\x1b[44m\x1b[2JA",
       {{1, 1, "A" + Blanks(80 * 25 - 1), 0x17}},
       true},
      {"ED 0 erases to the end of the screen",
       "\x1b[2;5HX\x1b[44m\x1b[J",
       {{5, 2, "X", 0x07}, {6, 2, Blanks(75 + 80 * 23), 0x17}},
       false},
      {"ED 1 erases from the start of the screen",
       "\x1b[3;1HABC\x1b[2;5H\x1b[41m\x1b[1J",
       {{1, 1, Blanks(85), 0x47}, {1, 3, "ABC", 0x07}},
       false},
      {"EL 0 erases to the end of the row",
       "\x1b[2;2Habcdef\x1b[1m\x1b[3D\x1b[K",
       {{2, 2, "abc", 0x07}, {5, 2, Blanks(76), 0x0F}},
       true},
      {"EL 1 and EL 2",
       "\x1b[2;2Habcdef\x1b[44m\x1b[3D\x1b[1K\x1b[3;1Hxyz\x1b[2K",
       {{1, 2, Blanks(5), 0x17}, {6, 2, "ef", 0x07}, {1, 3, Blanks(80), 0x17}},
       false},
      // Colours.
      {"bold given twice is bright once", "\x1b[1;1m\x1b[1;31mA", {{1, 1, "A", 0x0C}}, true},
      {"an empty parameter is 0",
       "\x1b[1;33mY\x1b[mN\x1b[;1mB\x1b[1;mZ",
       {{1, 1, "Y", 0x0E}, {2, 1, "N", 0x07}, {3, 1, "B", 0x0F}, {4, 1, "Z", 0x07}},
       true},
      {"blink is a bright background", "\x1b[5;31mB", {{1, 1, "B", 0x84}}, true},
      {"reverse swaps colours, intensity and blink stay",
       "\x1b[1;33;44m\x1b[7mR\x1b[0;5;32m\x1b[7mS",
       {{1, 1, "R", 0x69}, {2, 1, "S", 0xA0}},
       false},
      {"22, 25, 27, 39 and 49 undo",
       "\x1b[1;5;7;31;42mA\x1b[22mB\x1b[25mC\x1b[27mD\x1b[39mE\x1b[49mF",
       {{1, 1, "A", 0xCA},
        {2, 1, "B", 0xC2},
        {3, 1, "C", 0x42},
        {4, 1, "D", 0x24},
        {5, 1, "E", 0x27},
        {6, 1, "F", 0x07}},
       false},
      {"90 to 97 and 100 to 107 are the bright colours",
       "\x1b[91;104mX\x1b[0;97;100mY",
       {{1, 1, "X", 0x9C}, {2, 1, "Y", 0x8F}},
       false},
      {"codes the PC lacks are left out", "\x1b[4;3;31mU", {{1, 1, "U", 0x04}}, false},
      // Malformed sequences.
      {"ESC inside a sequence starts a new one", "\x1b[3\x1b[1;32mX", {{1, 1, "X", 0x0A}}, false},
      {"a control inside a sequence is carried out",
       "AB\x1b[1\r;32mX",
       {{1, 1, "X", 0x0A}, {2, 1, "B", 0x07}},
       false},
      {"CAN aborts a sequence",
       "A\x1b[1\x18"
       "B",
       {{1, 1, "AB", 0x07}},
       true},
      {"a parameter saturates instead of overflowing",
       "\x1b[10;10H\x1b[2147483647CX\x1b[99999999999999999999;1HY",
       {{80, 10, "X", 0x07}, {1, 25, "Y", 0x07}},
       false},
      {"more than 16 parameters: the rest are dropped",
       "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mA",
       {{1, 1, "A", 0x07}},
       false},
      {"control strings run to BEL or ST",
       "A\x1b]0;title\x07"
       "B\x1b]52;c;x\x1b\\C\x1bPq\\D\x1b\\E",
       {{1, 1, "ABCE", 0x07}},
       false},
      {"private, intermediate and colon sequences draw nothing",
       "A\x1b[?25lB\x1b[>cC\x1b[1 qD\x1b[1:2mE\x1b(0F\x1b"
       "cG",
       {{1, 1, "ABCDEFG", 0x07}},
       false},
      {"a byte above 0x7F ends a sequence and is text",
       "\x1b[1\xdbX",
       {{1, 1, "\xdbX", 0x07}},
       false},
  };
  return cases;
}

// Cells that no run names must be blank in light grey on black, so a case also catches what is
// drawn where nothing should be. Runs are laid down in order, a later one over an earlier. A run
// must end inside the screen: 2000 characters from column 1 of row 1 fill it exactly, as in the ED
// 2 case.
CellMemory ExpectedCells(const ScreenCase& c) {
  CellMemory cells{};
  // Two bytes a cell, character then attribute; left at zero they would be NUL in black on black.
  for (size_t at = 0; at < cells.size(); at += 2) cells[at] = ' ', cells[at + 1] = 0x07;
  for (const CellRun& run : c.cells) {
    size_t at = CellOffset(run.col, run.row);
    for (const char ch : run.text) {
      cells[at] = static_cast<uint8_t>(ch);
      cells[at + 1] = run.attr;
      at += 2;
    }
  }
  return cells;
}

// Empty when the memories are equal. It stops after four differing rows, and each line begins with
// a newline, so the text can follow a message directly.
std::string DescribeDifference(const CellMemory& expected, const CellMemory& actual) {
  std::string text;
  int shown = 0;
  for (int row = 1; row <= kRows && shown < 4; ++row) {
    bool differs = false;
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      differs |= expected[at] != actual[at] || expected[at + 1] != actual[at + 1];
    }
    if (!differs) continue;
    ++shown;
    for (const auto* cells : {&expected, &actual}) {
      char head[32];
      std::snprintf(head, sizeof head, "\nrow %2d %s: ", row, cells == &expected ? "want" : "got ");
      text += head;
      for (int col = 1; col <= kColumns; ++col) {
        const size_t at = CellOffset(col, row);
        const uint8_t ch = (*cells)[at];
        char cell[16];
        // An A in 0x07 prints as "A07 " and a blank in 0x17 as ".17 ". Blanks, controls and bytes
        // from 0x7F up all print as a dot, so want and got may look alike where only such
        // characters differ.
        std::snprintf(cell, sizeof cell, "%c%02x ", ch >= 0x21 && ch < 0x7F ? ch : '.',
                      (*cells)[at + 1]);
        text += cell;
      }
    }
  }
  return text;
}

}  // namespace tvx::testing
