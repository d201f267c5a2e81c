#pragma once
// Binary floating point with a 40-bit significand, the 48-bit reals of the
// board's era: every operation is exact, then rounded to nearest, ties to
// even. Only non-negative values are needed.
#include <cstdint>

#include "generator/uint128.h"

namespace tvx {

class Real40 {
 public:
  Real40() = default;
  static Real40 FromInt(uint64_t value);

  Real40 operator/(const Real40& other) const;
  Real40 operator*(const Real40& other) const;
  Real40 operator+(const Real40& other) const;
  Real40 operator-(const Real40& other) const;  // requires *this >= other
  bool operator<(const Real40& other) const;
  // Integer part of a value below 2^63.
  uint64_t Trunc() const;

 private:
  Real40(Uint128 value, int exponent, bool sticky);
  uint64_t mantissa_ = 0;  // 0, or in [2^39, 2^40)
  int exponent_ = 0;       // value = mantissa_ * 2^exponent_
};

}  // namespace tvx
