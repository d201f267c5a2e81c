#include "preview/preview_filter.h"

#include <cstring>

#include "console/cp437.h"

namespace tvx {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxCsi = 32;  // parameter bytes a colour or a move needs, and more

// SGR; the cursor moves: up, down, forward, back, next and previous line,
// column, position (H and f), save and restore; and the erasures of the
// screen and the line that ANSI art starts its screens with (J, K), which
// only blank cells.
bool Allowed(uint8_t final) { return std::strchr("mABCDEFGHfsuJK", final) != nullptr; }

}  // namespace

void PreviewFilter::EndCsi(uint8_t final, std::string& out) {
  // The erasures only with 0 to 2: ED 3 would erase the terminal's
  // scrollback, which is the reader's, not the screen's.
  const bool erasure_ok =
      (final != 'J' && final != 'K') || csi_.empty() || csi_ == "0" || csi_ == "1" || csi_ == "2";
  if (csi_ok_ && erasure_ok && Allowed(final)) {
    out += "\x1b[";
    out += csi_;
    out += static_cast<char>(final);
  }
  csi_.clear();
  csi_ok_ = true;
  state_ = State::kText;
}

void PreviewFilter::Feed(uint8_t byte, std::string& out) {
  switch (state_) {
    case State::kText:
      if (byte == kEsc) {
        state_ = State::kEscape;
      } else if (byte == '\r' || byte == '\n') {
        out += static_cast<char>(byte);
      } else {
        AppendCp437Glyph(out, byte);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::kString;  // OSC, DCS, APC, PM, SOS: up to ST or BEL
      } else if (byte == kEsc) {
        state_ = State::kEscape;
      } else {
        state_ = byte >= 0x20 && byte <= 0x2F ? State::kEscape : State::kText;  // dropped
      }
      return;
    case State::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        EndCsi(byte, out);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        if ((byte < '0' || byte > ';' || byte == ':') || csi_.size() >= kMaxCsi) csi_ok_ = false;
        if (csi_.size() < kMaxCsi) csi_ += static_cast<char>(byte);
      } else {
        // Not a CSI after all: dropped, and the byte taken as text.
        csi_.clear();
        csi_ok_ = true;
        state_ = State::kText;
        Feed(byte, out);
      }
      return;
    case State::kString:
      if (byte == 0x07) state_ = State::kText;
      if (byte == kEsc) state_ = State::kStringEscape;
      return;
    case State::kStringEscape:
      state_ = byte == '\\' ? State::kText : byte == kEsc ? State::kStringEscape : State::kString;
      return;
  }
}

}  // namespace tvx
