#pragma once
// The codes a template may hold, each with the text that replaces it, as
// one table: a new code is one row of kTemplateCodes, and its lines in the
// README's and tvx(1)'s tables and in --help, which a test demands, and its
// expected text in the expander's test. The expander, the fuzzer and the
// benchmark read the codes from the table.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "generator/census.h"

namespace tvx {

struct TemplateCode {
  std::array<char, 2> code;  // the two characters after the bar
  std::string (*text)(const Census& census);
};

// Sized by its rows, in template_codes.cpp alone.
extern const std::span<const TemplateCode> kTemplateCodes;

// A code and the text it is replaced by in one run.
struct TemplateValue {
  std::array<char, 2> code;
  std::string text;
};
using TemplateValues = std::vector<TemplateValue>;

// The text of every code of kTemplateCodes for census.
TemplateValues ValuesOf(const Census& census);

}  // namespace tvx
