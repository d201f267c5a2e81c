#include "generator/figures.h"

#include <cstdio>

#include "console/cp437.h"
#include "generator/format_percent.h"

namespace tvx {
namespace {

// A JSON string of code page 437 bytes: each as its character in UTF-8,
// the quote, the backslash, the C0 controls and DEL escaped (DEL, which
// JSON lets pass, a log viewer shows as nothing).
std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (byte < 0x80) {
      out += c;
    } else {
      AppendCp437Glyph(out, byte);
    }
  }
  return out + "\"";
}

}  // namespace

std::string IsoTime(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // +0100: the offset takes a colon in ISO 8601's extended form.
  std::string iso(text);
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

std::string FiguresJson(const Census& census, const AreaCodeCounts& codes,
                        std::string_view area_code, const std::string& time) {
  std::string json = "{\"version\":";
  json += std::to_string(kFiguresVersion);
  json += ",\"time\":";
  json += JsonString(time);  // the program's own, but every string goes through the one writer
  json += ",\"users\":";
  json += std::to_string(census.TotalUsers);
  json += ",\"local\":";
  json += std::to_string(census.LocalCount);
  json += ",\"distant\":";
  json += std::to_string(census.DistantCount);
  json += ",\"local_percent\":";
  json += FormatPercent(census.LocalCount, census.TotalUsers);
  json += ",\"distant_percent\":";
  json += FormatPercent(census.DistantCount, census.TotalUsers);
  json += ",\"area_code\":";
  json += JsonString(area_code);
  json += ",\"area_codes\":{";
  bool first = true;
  for (int code = 0; code < 1000; ++code) {
    if (codes.counts[code] == 0) continue;
    char key[16];
    std::snprintf(key, sizeof key, "%s\"%03d\":", first ? "" : ",", code);
    json += key;
    json += std::to_string(codes.counts[code]);
    first = false;
  }
  json += "}}\n";
  return json;
}

std::string HistoryLine(const Census& census, const std::string& time) {
  return time + "," + std::to_string(census.TotalUsers) + "," + std::to_string(census.LocalCount) +
         "," + std::to_string(census.DistantCount) + "," +
         FormatPercent(census.LocalCount, census.TotalUsers) + "," +
         FormatPercent(census.DistantCount, census.TotalUsers) + "\n";
}

}  // namespace tvx
