#pragma once
// What a preview of a screen sends a UTF-8 terminal: text as code page 437
// glyphs, line ends, and of the escape sequences only colours (SGR), cursor
// moves and the erasing of the screen or a line. Every other escape string, which could set the
// window's title, the clipboard (OSC 52), or ask the terminal to answer (a device report), is
// dropped whole: OSC, DCS, APC, PM, SOS, an unknown or private CSI, and any other ESC sequence.
#include <cstdint>
#include <string>

namespace tvx {

class PreviewFilter {
 public:
  // Appends what byte adds to the preview.
  void Feed(uint8_t byte, std::string& out);

 private:
  enum class State { kText, kEscape, kCsi, kString, kStringEscape };
  void EndCsi(uint8_t final, std::string& out);

  State state_ = State::kText;
  std::string csi_;     // parameter and intermediate bytes of a CSI so far
  bool csi_ok_ = true;  // only digits and ';' so far, not too long
};

}  // namespace tvx
