#include "generator/template_expander.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace tvx {
namespace {

struct StringSink {
  std::string text;
  void Put(uint8_t byte) { text += static_cast<char>(byte); }
  void Put(std::string_view bytes) { text += bytes; }
};

// Of 3 users 1 local, 2 long-distance: LP 33, DP 67, LC 1, LD 2, TU 3.
const Census kCensus{.LocalCount = 1, .DistantCount = 2, .TotalUsers = 3};
const TemplateValues kValues = ValuesOf(kCensus);

// Expands the whole template in pieces of the given size.
std::string Expand(std::string_view input, size_t piece = 4096) {
  TemplateExpander expander(kValues);
  StringSink out;
  for (size_t at = 0; at < input.size(); at += piece) {
    const auto part = input.substr(at, piece);
    if (!expander.Feed({reinterpret_cast<const uint8_t*>(part.data()), part.size()}, out)) break;
  }
  expander.Finish(out);
  return out.text;
}

// Each code of the table is replaced by the text written here for the
// census above: a new code needs its own line, or this fails.
TEST(TemplateExpander, ReplacesEveryCodeOfTheTable) {
  const std::map<std::string, std::string> expected = {
      {"LP", "33"}, {"DP", "67"}, {"LC", "1"}, {"LD", "2"}, {"TU", "3"}};
  EXPECT_EQ(expected.size(), kTemplateCodes.size());
  for (const TemplateCode& code : kTemplateCodes) {
    const std::string name(code.code.data(), 2);
    const auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "no expected text for |" << name;
    const std::string input = "<|" + name + ">";
    EXPECT_EQ(Expand(input), "<" + it->second + ">") << input;
  }
}

TEST(TemplateExpander, FollowsTheTemplateRules) {
  using namespace std::string_literals;
  struct Case {
    std::string input, output;
  };
  const Case cases[] = {
      {"no bars\r\nat all\x1b[0m", "no bars\r\nat all\x1b[0m"},
      {"|LP |DP |LC |LD |TU", "33 67 1 2 3"},
      {"|LP|LP", "3333"},
      {"|LPLP", "33LP"},
      {"|LPX", "33X"},
      {"||LP", "||LP"},
      {"|lp |L P |Lp", "|lp |L P |Lp"},
      {"|XY|", "|XY|"},
      {"a|L\r\nb", "a|L\r\nb"},  // a CR ends the code early and is copied
      {"a|\r\n", "a|\r\n"},
      {"a|L\nb", "a|L\nb"},  // an LF is a code character
      {"a|\nLP", "a|\nLP"},
      {"end|", "end|"},  // the physical end
      {"end|L", "end|L"},
      {"cut|\x1aLP", "cut|"},  // a Ctrl-Z ends the template
      {"cut|L\x1a", "cut|L"},
      {"before\x1a|LP after", "before"},
      {"\x1a", ""},
      {"nul\0|TU\0"s, "nul\0003\0"s},
      {"\r|TU\r", "\r3\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expand(c.input), c.output) << c.input;
  }
}

TEST(TemplateExpander, GivesTheSameResultForAnySplitOfTheInput) {
  const std::string input = "x|LP|D|DP\r\n||TU|L\r|LC|LD\n|\x1a|TU";
  const std::string whole = Expand(input);
  EXPECT_EQ(whole, "x33|D|DP\r\n||TU|L\r12\n|");
  for (size_t piece = 1; piece <= input.size(); ++piece) {
    EXPECT_EQ(Expand(input, piece), whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace tvx
