/*
 * Finds the text for the two bytes in code_ by exact, case-sensitive match; null makes Feed write
 * them back as read.
 */
#include "generator/template_expander.h"

namespace tvx {

const std::string* TemplateExpander::Replacement() const {
  for (const TemplateValue& value : values_) {
    if (static_cast<uint8_t>(value.code[0]) == code_[0] &&
        static_cast<uint8_t>(value.code[1]) == code_[1]) {
      return &value.text;
    }
  }
  return nullptr;
}

}  // namespace tvx
