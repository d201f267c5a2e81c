#pragma once
// The codes a template may hold, each with the text that replaces it, as
// one table: a new code is one row of kTemplateCodes. The expander, its
// test, the fuzzer and the benchmark all read the texts from it.
#include <array>
#include <string>
#include <vector>

#include "generator/census.h"

namespace tvx {

struct TemplateCode {
  std::array<char, 2> code;  // the two characters after the bar
  std::string (*text)(const Census& census);
};

extern const std::array<TemplateCode, 5> kTemplateCodes;

// A code and the text it is replaced by in one run.
struct TemplateValue {
  std::array<char, 2> code;
  std::string text;
};
using TemplateValues = std::vector<TemplateValue>;

// The text of every code of kTemplateCodes for census.
TemplateValues ValuesOf(const Census& census);

}  // namespace tvx
