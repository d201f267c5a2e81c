#include "generator/template_codes.h"

#include "generator/format_percent.h"

namespace tvx {

namespace {

const TemplateCode kCodes[] = {
    // percentage of local users
    {{'L', 'P'}, [](const Census& c) { return FormatPercent(c.LocalCount, c.TotalUsers); }},
    // percentage of long-distance users
    {{'D', 'P'}, [](const Census& c) { return FormatPercent(c.DistantCount, c.TotalUsers); }},
    // number of local users
    {{'L', 'C'}, [](const Census& c) { return std::to_string(c.LocalCount); }},
    // number of long-distance users
    {{'L', 'D'}, [](const Census& c) { return std::to_string(c.DistantCount); }},
    // number of users counted
    {{'T', 'U'}, [](const Census& c) { return std::to_string(c.TotalUsers); }},
};

}  // namespace

const std::span<const TemplateCode> kTemplateCodes = kCodes;

TemplateValues ValuesOf(const Census& census) {
  TemplateValues values;
  for (const TemplateCode& code : kTemplateCodes) values.push_back({code.code, code.text(census)});
  return values;
}

}  // namespace tvx
