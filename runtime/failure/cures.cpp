/*
 * Fills a cure's numbered places in one pass over its words; a fill's own text is not scanned
 * again, so braces in a path stay.
 */
#include "runtime/failure/cures.h"

namespace tvx {

std::string FillCure(std::string_view words, const std::string_view* fills, size_t count) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    // A number above count is copied as it stands: with two fills, "{3}" stays "{3}".
    const bool fill = words[i] == '{' && i + 2 < words.size() && words[i + 1] >= '1' &&
                      words[i + 1] <= '9' && words[i + 2] == '}' &&
                      static_cast<size_t>(words[i + 1] - '1') < count;
    if (fill) {
      text += fills[words[i + 1] - '1'];
      i += 2;
    } else {
      text += words[i];
    }
  }
  return text;
}

}  // namespace tvx
