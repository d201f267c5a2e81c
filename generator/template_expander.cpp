#include "generator/template_expander.h"

namespace tvx {

const std::string* TemplateExpander::Replacement() const {
  const uint8_t a = code_[0];
  const uint8_t b = code_[1];
  if (a == 'L' && b == 'P') return &values_.LocalPercent;
  if (a == 'D' && b == 'P') return &values_.DistantPercent;
  if (a == 'L' && b == 'C') return &values_.LocalCount;
  if (a == 'L' && b == 'D') return &values_.DistantCount;
  if (a == 'T' && b == 'U') return &values_.TotalUsers;
  return nullptr;
}

}  // namespace tvx
