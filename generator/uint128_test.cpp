/*
 * Checks Uint128 twice over: against results written out as literals, and, where the compiler has
 * a 128-bit integer of its own, against that type on pseudo-random operands. The literals also
 * cover builds that leave the second test out.
 */
#include "generator/uint128.h"

#include <gtest/gtest.h>

#include <random>

namespace tvx {
namespace {

// Literal results, the same on every machine.
TEST(Uint128, ComputesExactly) {
  const uint64_t max = ~uint64_t{0};
  EXPECT_EQ(Uint128::Product(max, max), Uint128(max - 1, 1));  // (2^64-1)^2
  EXPECT_EQ(Uint128::Product(0x0123456789ABCDEFu, 0x10u), Uint128(0x0, 0x123456789ABCDEF0u));
  EXPECT_EQ(Uint128(1) << 80, Uint128(0x10000, 0));
  EXPECT_EQ(Uint128(0x10000, 0) >> 80, Uint128(1));
  // The carry out of the low half must reach the high half, and the next line takes it back as a
  // borrow.
  EXPECT_EQ(Uint128(0, max) + Uint128(1), Uint128(1, 0));
  EXPECT_EQ(Uint128(1, 0) - Uint128(1), Uint128(0, max));
  EXPECT_EQ(Uint128(1, 0).BitLength(), 65);
  EXPECT_EQ(Uint128().BitLength(), 0);
  // 2^120 / (2^40 - 1) = 2^80 + 2^40 + 1, remainder 1.
  const Uint128::Division d = Uint128::Divide(Uint128(1) << 120, (uint64_t{1} << 40) - 1);
  EXPECT_EQ(d.quotient, (Uint128(1) << 80) + (Uint128(1) << 40) + Uint128(1));
  EXPECT_EQ(d.remainder, 1u);
  // The high half decides the order, though the low half on the left is the larger.
  EXPECT_LT(Uint128(0, max), Uint128(1, 0));
}

#ifdef __SIZEOF_INT128__
// Against the compiler's own 128-bit type, where there is one.
TEST(Uint128, AgreesWithTheCompilersType) {
  __extension__ typedef unsigned __int128 Native;
  const auto same = [](Uint128 a, Native b) {
    return a.high() == static_cast<uint64_t>(b >> 64) && a.low() == static_cast<uint64_t>(b);
  };
  // A fixed seed, so that a failure comes back on the next run.
  std::mt19937_64 random(40);
  for (int i = 0; i < 100000; ++i) {
    // The random shift varies the operands' lengths from 64 bits down to 0 or 1, so Divide meets
    // many chunk sizes, its bit-by-bit path for 64-bit divisors included.
    const uint64_t a = random() >> (random() % 64), b = random() >> (random() % 64);
    // Stays within 0 to 127, as the built-in type's shifts are undefined from 128 up.
    const int n = static_cast<int>(random() % 128);
    const Native wide = (Native{random()} << 64) | random();
    const Uint128 ours(static_cast<uint64_t>(wide >> 64), static_cast<uint64_t>(wide));
    ASSERT_TRUE(same(Uint128::Product(a, b), Native{a} * b)) << a << " * " << b;
    ASSERT_TRUE(same(ours << n, wide << n)) << n;
    ASSERT_TRUE(same(ours >> n, wide >> n)) << n;
    ASSERT_TRUE(same(ours + Uint128(a), wide + a));
    ASSERT_TRUE(same(ours - Uint128(a), wide - a));
    // Divide needs a non-zero divisor, and the shift above can leave b at 0.
    if (b != 0) {
      const Uint128::Division d = Uint128::Divide(ours, b);
      ASSERT_TRUE(same(d.quotient, wide / b)) << b;
      ASSERT_EQ(d.remainder, static_cast<uint64_t>(wide % b)) << b;
    }
  }
}
#endif

}  // namespace
}  // namespace tvx
