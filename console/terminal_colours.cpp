#include "console/terminal_colours.h"

#include <string_view>

namespace tvx {

int ColoursForTerm(const char* term, const char* colorterm) {
  if (colorterm != nullptr && *colorterm != '\0') return 256;
  const std::string_view name = term != nullptr ? term : "";
  for (const std::string_view mark : {"256color", "truecolor", "direct", "16color"}) {
    if (name.find(mark) != std::string_view::npos) return 256;
  }
  // Emulators that all show the bright colours, whatever their terminfo says.
  for (const std::string_view family :
       {"xterm", "rxvt", "alacritty", "kitty", "foot", "wezterm", "konsole", "vte", "gnome"}) {
    if (name.starts_with(family)) return 16;
  }
  return 8;  // linux, screen, vt100, ansi and the unknown
}

}  // namespace tvx
