/*
 * Does the arithmetic of Real40 on 128-bit integers. Each operator builds a wide integer result
 * with its exponent and hands it to the private constructor, the one place that rounds and
 * normalizes. Since a non-zero mantissa always fills 40 bits, comparing and aligning can go by the
 * exponents first.
 */
#include "generator/real40.h"

namespace tvx {
namespace {

constexpr int kBits = 40;
using u128 = Uint128;

int BitLength(u128 v) { return v.BitLength(); }

}  // namespace

// Rounds value * 2^exponent to 40 bits; sticky says the exact value lies
// slightly above value (a non-zero remainder was dropped).
Real40::Real40(u128 value, int exponent, bool sticky) {
  if (value == 0) return;
  const int length = BitLength(value);
  if (length <= kBits) {
    // A short value is shifted up without loss: 1 becomes 2^39 with exponent -39.
    mantissa_ = static_cast<uint64_t>(value << (kBits - length));
    exponent_ = exponent - (kBits - length);
    return;
  }
  const int shift = length - kBits;
  u128 kept = value >> shift;
  const u128 rest = value & ((u128{1} << shift) - u128{1});
  const u128 half = u128{1} << (shift - 1);
  // The dropped bits decide, and sticky breaks an apparent tie upwards. 2^40 + 1 is a true tie
  // with an even kept part, so it rounds down to 2^40.
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  if (up) ++kept;
  int e = exponent + shift;
  // Rounding up can carry into a 41st bit: 2^41 - 1 becomes 2^40 here, then 2^39 with the exponent
  // one higher.
  if (BitLength(kept) > kBits) {
    kept >>= 1;
    ++e;
  }
  mantissa_ = static_cast<uint64_t>(kept);
  exponent_ = e;
}

Real40 Real40::FromInt(uint64_t value) { return Real40(value, 0, false); }

Real40 Real40::operator/(const Real40& other) const {
  // Division by zero gives zero, not a trap.
  if (mantissa_ == 0 || other.mantissa_ == 0) return Real40();
  // Widening by 80 bits still fits in 120 and leaves a quotient of at least 79 bits, plenty to
  // round from.
  const u128 numerator = u128{mantissa_} << 80;
  const Uint128::Division division = Uint128::Divide(numerator, other.mantissa_);
  return Real40(division.quotient, exponent_ - other.exponent_ - 80, division.remainder != 0);
}

Real40 Real40::operator*(const Real40& other) const {
  return Real40(Uint128::Product(mantissa_, other.mantissa_), exponent_ + other.exponent_, false);
}

Real40 Real40::operator+(const Real40& other) const {
  if (other.mantissa_ == 0) return *this;
  if (mantissa_ == 0) return other;
  const Real40& big = exponent_ >= other.exponent_ ? *this : other;
  const Real40& small = exponent_ >= other.exponent_ ? other : *this;
  const int gap = big.exponent_ - small.exponent_;
  // Beyond this gap the shift below could overflow 128 bits, and the small term is too small to
  // change the result.
  if (gap > 80) return Real40(u128{big.mantissa_} << 2, big.exponent_ - 2, true);
  return Real40((u128{big.mantissa_} << gap) + u128{small.mantissa_}, small.exponent_, false);
}

Real40 Real40::operator-(const Real40& other) const {
  if (other.mantissa_ == 0) return *this;
  const int gap = exponent_ - other.exponent_;
  if (gap > 80) return *this;
  if (gap < 0) return Real40();  // only used with *this >= other
  return Real40((u128{mantissa_} << gap) - u128{other.mantissa_}, other.exponent_, false);
}

bool Real40::operator<(const Real40& other) const {
  // Zero is settled first because its exponent is 0, above the -39 of 1.
  if (mantissa_ == 0) return other.mantissa_ != 0;
  if (other.mantissa_ == 0) return false;
  if (exponent_ != other.exponent_) return exponent_ < other.exponent_;
  return mantissa_ < other.mantissa_;
}

uint64_t Real40::Trunc() const {
  if (exponent_ >= 0) return mantissa_ << exponent_;
  // The value is below 1 here, and returning early also keeps the shift below under 64 bits.
  if (exponent_ <= -kBits) return 0;
  return mantissa_ >> -exponent_;
}

}  // namespace tvx
