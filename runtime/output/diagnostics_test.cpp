#include "runtime/output/diagnostics.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

// No byte that a terminal takes as a control reaches it raw.
TEST(EscapeControls, EscapesC0AndC1ControlsAndNothingElse) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain /srv/bbs", "plain /srv/bbs"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b[2J\x01\x7f", "\\e[2J\\x01\\x7F"},
      {"\x9b"
       "2J",
       "\\x9B2J"},                         // CSI as one byte
      {"\x80\x9f\xa0", "\\x80\\x9F\xa0"},  // C1, then a byte past it
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},                          // CSI in UTF-8
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // no-break space, é: kept
      {"end\xc2", "end\xc2"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tvx
