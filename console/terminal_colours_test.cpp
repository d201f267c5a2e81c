/*
 * Runs a table of terminal names and COLORTERM values, null and empty ones included, through
 * ColoursForTerm and compares each result with 256, 16 or 8.
 */
#include "console/terminal_colours.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(TerminalColours, JudgesTheColoursFromTheTerminalsName) {
  struct Case {
    const char* term;
    const char* colorterm;
    int colours;
  };
  // Some rows pin the order of the checks: "rxvt-unicode-truecolor" also starts with a 16-colour
  // family, so it gives 256 only while the marks are tried first.
  const Case cases[] = {
      {"xterm-256color", nullptr, 256},
      {"screen-256color", nullptr, 256},
      {"xterm-direct", nullptr, 256},
      {"rxvt-unicode-truecolor", nullptr, 256},
      {"konsole-16color", nullptr, 256},
      {"linux", "truecolor", 256},  // COLORTERM set
      {"xterm", nullptr, 16},
      {"rxvt-unicode", nullptr, 16},
      {"alacritty", nullptr, 16},
      {"foot", nullptr, 16},
      {"linux", nullptr, 8},
      {"screen", nullptr, 8},
      {"vt100", nullptr, 8},
      {"ansi", nullptr, 8},
      {"linux", "", 8},  // an empty COLORTERM says nothing
      {nullptr, nullptr, 8},
      {"", nullptr, 8},
      {"dumb", nullptr, 8},
      {"myxterm", nullptr, 8},  // a family by its start only
  };
  for (const Case& c : cases) {
    // A mismatch doesn't stop the loop, and the message tells which row failed.
    EXPECT_EQ(ColoursForTerm(c.term, c.colorterm), c.colours)
        << (c.term ? c.term : "(unset)") << " / " << (c.colorterm ? c.colorterm : "(unset)");
  }
}

}  // namespace
}  // namespace tvx
