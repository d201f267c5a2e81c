#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvx {
namespace {

// Decodes bytes; "~" in the result marks a timeout after the bytes.
std::vector<int> Decode(const std::string& bytes, bool timeout = true) {
  KeyDecoder decoder;
  std::deque<KeyEvent> out;
  for (const char c : bytes) decoder.Feed(static_cast<uint8_t>(c), out);
  if (timeout) decoder.Timeout(out);
  std::vector<int> keys;
  for (const KeyEvent& k : out) keys.push_back(k.ch != 0 ? k.ch : 256 * k.scan);
  return keys;
}

constexpr int kUp = 72 * 256, kDown = 80 * 256, kLeft = 75 * 256, kRight = 77 * 256,
              kHome = 71 * 256, kEnd = 79 * 256;

TEST(KeyDecoder, TurnsTerminalSequencesIntoPcKeys) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {kHome, kEnd, kHome, kEnd}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {kHome, kEnd, kHome, kEnd}},
      {"\x1b[1;5A\x1b[1;2B\x1b[1;3H\x1b[4;5~", {kUp, kDown, kHome, kEnd}},
      {"\x1b[3~\x1b[2~\x1b[5~\x1b[6~", {83 * 256, 82 * 256, 73 * 256, 81 * 256}},
      {"\x1b[15~\x1b[Z\x1bOP", {}},  // keys outside the table vanish
      {"\r", {13}},
      {"\x7f\x08", {8, 8}},
      {"\x01\x03\x04\x06\x13\x1a", {1, 3, 4, 6, 19, 26}},
      {std::string("a\0b", 3), {'a', 'b'}},  // a NUL is no key
      {"aZ~|", {'a', 'Z', '~', '|'}},
      {"\xc3\xa9\xe2\x96\x88\xf0\x9f\x98\x80", {0x82, 0xDB}},  // é, █; an emoji has no glyph
      {"\xe0\x81\xbf\xc3", {}},  // an overlong DEL, a character cut off
      {"\x1b", {27}},
      {"\x1b\x1b", {27, 27}},
      {"\x1bx", {27, 'x'}},
      {"\x1b[", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

TEST(KeyDecoder, WaitsForTheRestOfASplitSequence) {
  KeyDecoder decoder;
  std::deque<KeyEvent> out;
  for (const char c : std::string("\x1b[1;5")) decoder.Feed(static_cast<uint8_t>(c), out);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(out.empty());
  decoder.Feed('A', out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].scan, 72);
  EXPECT_FALSE(decoder.Pending());
  // A lone Esc is held back until the timeout says nothing follows.
  decoder.Feed(0x1b, out);
  EXPECT_EQ(out.size(), 1u);
  decoder.Timeout(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].ch, 27);
}

}  // namespace
}  // namespace tvx
