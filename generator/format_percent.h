#pragma once
#include <cstdint>
#include <string>

namespace tvx {

// count / total * 100 as a whole number in decimal, computed and rounded as
// the board's 40-bit real arithmetic does, exact halves included. A total of
// 0 gives "0".
std::string FormatPercent(int32_t count, int32_t total);

}  // namespace tvx
