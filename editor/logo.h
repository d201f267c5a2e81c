#pragma once
// The editor's logo, stored as a crunched screen image for three rows.
#include <cstdint>

namespace tvx {

inline constexpr uint16_t kCrunchedImageLength = 174;
extern const uint8_t CrunchedImage[kCrunchedImageLength];

}  // namespace tvx
