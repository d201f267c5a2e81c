// Template expansion against a small model of the rules written here, and
// the percentages against exact arithmetic.
//
// Input: three 32-bit counts, a piece size, then the template bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "generator/format_percent.h"
#include "generator/template_expander.h"

namespace {

struct StringSink {
  std::string text;
  void Put(uint8_t byte) { text += static_cast<char>(byte); }
  void Put(std::string_view bytes) { text += bytes; }
};

// The rules, read straight off: copy up to the first Ctrl-Z; a bar takes up
// to two more bytes, stopping before a CR or a Ctrl-Z and at the end.
std::string Model(const uint8_t* data, size_t size, const tvx::TemplateValues& v) {
  size_t end = 0;
  while (end < size && data[end] != 26) ++end;
  std::string out;
  size_t i = 0;
  while (i < end) {
    if (data[i] != '|') {
      out += static_cast<char>(data[i++]);
      continue;
    }
    std::string code;
    size_t j = i + 1;
    while (code.size() < 2 && j < end && data[j] != 13) code += static_cast<char>(data[j++]);
    const tvx::TemplateValue* match = nullptr;
    for (const tvx::TemplateValue& value : v) {
      if (code.size() == 2 && code[0] == value.code[0] && code[1] == value.code[1]) match = &value;
    }
    out += match != nullptr ? match->text : "|" + code;
    i = j;
  }
  return out;
}

void CheckPercent(int32_t count, int32_t total) {
  const std::string text = tvx::FormatPercent(count, total);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) std::abort();
  if (count < 0 || total <= 0 || count > total) return;
  // Away from exact halves the text is the nearest whole number.
  const int64_t twice = 200LL * count;
  if (twice % total == 0 && (twice / total) % 2 == 1) return;
  const int64_t nearest = (twice + total) / (2LL * total);
  if (text != std::to_string(nearest)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  int32_t counts[3];
  std::memcpy(counts, data, sizeof counts);
  const size_t piece = 1 + data[12];
  data += 13;
  size -= 13;

  CheckPercent(counts[0], counts[2]);
  CheckPercent(counts[1], counts[2]);
  const tvx::TemplateValues values = tvx::ValuesOf(
      tvx::Census{.LocalCount = counts[0], .DistantCount = counts[1], .TotalUsers = counts[2]});
  tvx::TemplateExpander expander(values);
  StringSink out;
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    if (!expander.Feed({data + at, n}, out)) break;
  }
  expander.Finish(out);
  if (out.text != Model(data, size, values)) std::abort();
  return 0;
}
