// What the parser hands on, as a trace of its actions for each case, the
// way libvterm's tests hold theirs: text, controls, CSI with its
// parameters, marker, intermediate and final, ESC, and the strings and
// sequences it drops.
#include "ansi/parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tvx {
namespace {

// Each action as a word: "print 41", "exec 0d", "csi ?25;1 $ m" (marker,
// parameters with empty ones as given, intermediate, final), "esc ( B".
class Trace final : public ParserActions {
 public:
  // Grows by one entry per action, in call order, so comparing it with the expected string checks
  // order and number as well as content.
  std::string text;
  void Print(uint8_t byte) override { Add("print " + Hex(byte)); }
  void Execute(uint8_t byte) override { Add("exec " + Hex(byte)); }
  // The space after "csi" is written even when nothing fills the place before the final byte, so
  // ESC [ m gives "csi  m" with two spaces.
  void CsiDispatch(const CsiSequence& s) override {
    std::string word = "csi ";
    if (s.marker != 0) word += static_cast<char>(s.marker);
    // An empty parameter reads as 0 and is written out: ESC [ ; 5 H gives "0;5".
    for (int i = 0; i < s.count; ++i) word += (i > 0 ? ";" : "") + std::to_string(s[i]);
    // An intermediate that is itself a space still gets its separator, so ESC [ 1 space q ends in
    // three spaces before the q.
    if (s.intermediate != 0) word += std::string(" ") + static_cast<char>(s.intermediate);
    word += std::string(" ") + static_cast<char>(s.final);
    Add(word);
  }
  void EscDispatch(uint8_t intermediate, uint8_t final) override {
    std::string word = "esc ";
    if (intermediate != 0) word += std::string(1, static_cast<char>(intermediate)) + " ";
    Add(word + static_cast<char>(final));
  }

 private:
  static std::string Hex(uint8_t byte) {
    // Two digits and the terminating null need three of the four bytes.
    char text[4];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
  }
  void Add(const std::string& word) { text += (text.empty() ? "" : ", ") + word; }
};

// Each call starts a new parser in the ground state, so a sequence left open by one case cannot
// reach the next. The trace is declared first because the parser keeps a reference to it.
std::string Parsed(const std::string& bytes) {
  Trace trace;
  AnsiParser parser(trace);
  for (const char c : bytes) parser.Feed(static_cast<uint8_t>(c));
  return trace.text;
}

TEST(AnsiParser, HandsOnWhatEachSequenceIs) {
  // One parameter more than CsiSequence keeps. The 16th ';' takes the count to 17, the digits of
  // 17 are then dropped, and the count is cut back to 16 at the 'm'.
  std::string seventeen = "\x1b[";
  for (int i = 1; i <= 17; ++i) seventeen += std::to_string(i) + (i < 17 ? ";" : "m");
  const struct {
    const char* name;
    // Built from a literal, which ends at its first null, so a case written this way cannot feed
    // byte 0x00.
    std::string bytes;
    std::string trace;
  } cases[] = {
      {"text", "A\xDB", "print 41, print db"},
      {"a control", "\r\n", "exec 0d, exec 0a"},
      {"parameters", "\x1b[1;33m", "csi 1;33 m"},
      {"no parameter", "\x1b[m", "csi  m"},
      {"empty ones, their default", "\x1b[;5H", "csi 0;5 H"},
      {"a trailing empty one", "\x1b[5;H", "csi 5;0 H"},
      {"more than 16: the 16 first", seventeen, "csi 1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16 m"},
      {"65535 and over: 65535", "\x1b[65535;65536;999999C", "csi 65535;65535;65535 C"},
      {"a private marker", "\x1b[?25h", "csi ?25 h"},
      {"an intermediate", "\x1b[1 q", "csi 1   q"},
      {"a colon: the sequence dropped", "\x1b[38:5:1mA", "print 41"},
      {"a marker after the first byte: dropped", "\x1b[1?hA", "print 41"},
      {"a C0 control inside: carried out, the sequence goes on", "\x1b[1\r2A", "exec 0d, csi 12 A"},
      {"CAN inside: the sequence ends",
       "\x1b[12\x18"
       "A",
       "print 41"},
      {"SUB inside: the sequence ends",
       "\x1b[12\x1a"
       "A",
       "print 41"},
      {"ESC inside: a new sequence", "\x1b[12\x1b[3m", "csi 3 m"},
      {"an 8-bit byte inside: the sequence ends, the byte is text", "\x1b[1\x9bm",
       "print 9b, print 6d"},
      {"an ESC sequence",
       "\x1b(B\x1b"
       "c",
       "esc ( B, esc c"},
      {"OSC to BEL: dropped", "\x1b]0;title\x07X", "print 58"},
      {"DCS to ST: dropped", "\x1bPq#0;2;0;0;0\x1b\\X", "esc \\, print 58"},
      {"APC with an 8-bit byte inside: dropped to its end", "\x1b_a\xC4\x07X", "print 58"},
  };
  // EXPECT, not ASSERT, lets the remaining cases run after a mismatch, and the name tells which
  // one failed.
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.bytes), c.trace) << c.name;
}

}  // namespace
}  // namespace tvx
