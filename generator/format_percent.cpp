#include "generator/format_percent.h"

#include "generator/real40.h"

namespace tvx {

std::string FormatPercent(int32_t count, int32_t total) {
  if (total <= 0 || count <= 0) return "0";
  const Real40 one = Real40::FromInt(1);
  const Real40 ten = Real40::FromInt(10);
  Real40 value = Real40::FromInt(static_cast<uint64_t>(count)) /
                 Real40::FromInt(static_cast<uint64_t>(total)) * Real40::FromInt(100);

  // Scale into [0.1, 1) by tens, keeping the number of digits, and add half
  // of the last digit's unit, each step rounded to 40 bits.
  int digits = 0;
  Real40 half = one / Real40::FromInt(2);
  while (!(value < one)) {
    value = value / ten;
    half = half / ten;
    ++digits;
  }
  value = value + half;

  // Take the digits off one by one; the rounding may have carried into a
  // new leading digit.
  uint64_t whole = 0;
  if (!(value < one)) {
    whole = 1;
    value = value - one;
  }
  for (int i = 0; i < digits; ++i) {
    value = value * ten;
    const uint64_t digit = value.Trunc();
    value = value - Real40::FromInt(digit);
    whole = whole * 10 + digit;
  }
  return std::to_string(whole);
}

}  // namespace tvx
