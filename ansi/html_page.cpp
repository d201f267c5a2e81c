#include "ansi/html_page.h"

#include <cstdio>

#include "console/cp437.h"

namespace tvx {
namespace {

// The PC's 16 colours, as VGA shows them.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Whether text is UTF-8 already (a name made on Linux): bytes that make
// whole characters, and no control.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const size_t length = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || i + length > text.size() || (length == 1 && b < 0x20)) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

// A name for the page's text, in UTF-8: as it is when it is UTF-8 already,
// else each byte as code page 437 shows it (a DOS name, CAF\x90.ANS), as
// the cells are; the markup characters escaped.
void AppendEscaped(std::string& out, std::string_view text) {
  const bool utf8 = IsUtf8(text);
  for (const char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (utf8 || (static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7f)) {
      out += c;
    } else {
      AppendCp437Glyph(out, static_cast<uint8_t>(c));
    }
  }
}

}  // namespace

std::string HtmlPage(const CellMemory& cells, const std::string& title) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendEscaped(page, title);
  page +=
      "</title>\n<style>\n"
      "body { background: #000; margin: 1em; }\n"
      ".screen { font: 16px/1 \"DejaVu Sans Mono\", monospace; white-space: pre; }\n"
      ".screen div { height: 1em; }\n"
      ".screen span { display: inline-block; width: 1ch; height: 1em; overflow: hidden; }\n";
  for (int i = 0; i < 16; ++i) {
    const std::string n = std::to_string(i);
    page += ".f" + n + " { color: " + kPalette[i] + "; }\n.b" + n +
            " { background: " + kPalette[i] + "; }\n";
  }
  // No text between the rows: in a white-space: pre block it would be a
  // row of its own.
  page += "</style>\n</head>\n<body>\n<div class=\"screen\">";
  for (int row = 1; row <= kRows; ++row) {
    page += "<div>";
    for (int col = 1; col <= kColumns; ++col) {
      const size_t at = CellOffset(col, row);
      const uint8_t attr = cells[at + 1];
      char open[32];
      std::snprintf(open, sizeof open, "<span class=\"f%d b%d\">", attr & 0x0F, attr >> 4);
      page += open;
      std::string glyph;
      AppendCp437Glyph(glyph, cells[at]);
      AppendEscaped(page, glyph);
      page += "</span>";
    }
    page += "</div>";
  }
  page += "</div>\n</body>\n</html>\n";
  return page;
}

}  // namespace tvx
