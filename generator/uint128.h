#pragma once
// An unsigned 128-bit integer in two 64-bit halves, in portable C++: what
// Real40 needs of its exact intermediate products and quotients (shifts,
// masks, sums, differences, comparisons, a 64 by 64 bit product and a
// division by a 64-bit value), with the same results on every machine,
// 32-bit ones and big-endian ones included.
#include <bit>
#include <compare>
#include <cstdint>

namespace tvx {

class Uint128 {
 public:
  constexpr Uint128() = default;
  constexpr Uint128(uint64_t low) : low_(low) {}  // NOLINT: as the built-in type converts
  constexpr Uint128(uint64_t high, uint64_t low) : high_(high), low_(low) {}

  constexpr uint64_t high() const { return high_; }
  constexpr uint64_t low() const { return low_; }
  explicit constexpr operator uint64_t() const { return low_; }

  // Bits needed to write the value: 0 for 0.
  constexpr int BitLength() const {
    if (high_ != 0) return 128 - std::countl_zero(high_);
    return 64 - std::countl_zero(low_);
  }

  friend constexpr Uint128 operator<<(Uint128 v, int n) {
    if (n == 0) return v;
    if (n >= 128) return {};
    if (n >= 64) return {v.low_ << (n - 64), 0};
    return {(v.high_ << n) | (v.low_ >> (64 - n)), v.low_ << n};
  }
  friend constexpr Uint128 operator>>(Uint128 v, int n) {
    if (n == 0) return v;
    if (n >= 128) return {};
    if (n >= 64) return {0, v.high_ >> (n - 64)};
    return {v.high_ >> n, (v.low_ >> n) | (v.high_ << (64 - n))};
  }
  friend constexpr Uint128 operator&(Uint128 a, Uint128 b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr Uint128 operator+(Uint128 a, Uint128 b) {
    const uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr Uint128 operator-(Uint128 a, Uint128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  constexpr Uint128& operator++() { return *this = *this + Uint128(1); }
  constexpr Uint128& operator>>=(int n) { return *this = *this >> n; }

  friend constexpr bool operator==(Uint128 a, Uint128 b) = default;
  friend constexpr std::strong_ordering operator<=>(Uint128 a, Uint128 b) {
    if (a.high_ != b.high_) return a.high_ <=> b.high_;
    return a.low_ <=> b.low_;
  }

  // The exact product of two 64-bit values, from 32-bit pieces.
  static constexpr Uint128 Product(uint64_t a, uint64_t b) {
    const uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
    const uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
    const uint64_t low_low = a_low * b_low;
    const uint64_t high_low = a_high * b_low;
    const uint64_t low_high = a_low * b_high;
    const uint64_t high_high = a_high * b_high;
    const uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFFu) + (low_high & 0xFFFFFFFFu);
    return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xFFFFFFFFu)};
  }

  // Quotient and remainder of a division by a non-zero 64-bit divisor, as
  // many bits at a time as a 64-bit division can take beside the remainder
  // (24 for Real40's 40-bit divisors).
  struct Division;
  static constexpr Division Divide(Uint128 dividend, uint64_t divisor);

 private:
  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

struct Uint128::Division {
  Uint128 quotient;
  uint64_t remainder;
};

constexpr Uint128::Division Uint128::Divide(Uint128 dividend, uint64_t divisor) {
  const int chunk = 64 - std::bit_width(divisor);  // the remainder is below the divisor
  Uint128 quotient;
  if (chunk == 0) {
    // A divisor of 64 bits: one bit at a time, the remainder kept in 128.
    Uint128 remainder;
    for (int bit = dividend.BitLength() - 1; bit >= 0; --bit) {
      remainder = (remainder << 1) + Uint128(((dividend >> bit).low_) & 1);
      quotient = quotient << 1;
      if (remainder >= Uint128(divisor)) {
        remainder = remainder - Uint128(divisor);
        quotient = quotient + Uint128(1);
      }
    }
    return {quotient, remainder.low_};
  }
  const uint64_t mask = (uint64_t{1} << chunk) - 1;
  uint64_t remainder = 0;
  const int bits = dividend.BitLength();
  for (int at = (bits + chunk - 1) / chunk * chunk; at > 0; at -= chunk) {
    const uint64_t piece = (dividend >> (at - chunk)).low_ & mask;
    const uint64_t current = (remainder << chunk) | piece;
    quotient = (quotient << chunk) + Uint128(current / divisor);
    remainder = current % divisor;
  }
  return {quotient, remainder};
}

}  // namespace tvx
