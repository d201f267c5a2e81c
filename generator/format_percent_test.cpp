#include "generator/format_percent.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(FormatPercent, ReproducesTheBoardsArithmetic) {
  struct Case {
    int count, total;
    const char* text;
  };
  const Case cases[] = {
      // Exact halves, rounded as 40-bit reals round them.
      {1, 8, "13"},
      {19, 40, "48"},
      {21, 40, "52"},
      {21, 200, "10"},
      // Ordinary values, and the ends of the range.
      {1, 3, "33"},
      {2, 3, "67"},
      {1, 6, "17"},
      {5, 6, "83"},
      {0, 7, "0"},
      {7, 7, "100"},
      {1, 1, "100"},
      {1, 201, "0"},
      {199, 200, "100"},
      {1, 2000000000, "0"},
      {2000000000, 2000000000, "100"},
      // No user counted.
      {0, 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatPercent(c.count, c.total), c.text) << c.count << " of " << c.total;
  }
}

TEST(FormatPercent, IsCorrectlyRoundedAwayFromHalves) {
  for (int total = 1; total <= 2000; ++total) {
    for (int count = 0; count <= total; ++count) {
      const long twice = 200L * count;
      if (twice % total == 0 && (twice / total) % 2 == 1) continue;  // an exact half
      const long nearest = (twice + total) / (2L * total);
      ASSERT_EQ(FormatPercent(count, total), std::to_string(nearest)) << count << " of " << total;
    }
  }
}

}  // namespace
}  // namespace tvx
