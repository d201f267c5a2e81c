#include "console/key_decoder.h"

#include <array>
#include <cstdlib>

#include "console/cp437.h"

namespace tvx {
namespace {

constexpr uint8_t kEsc = 27;

// Final byte of a CSI or SS3 cursor key, to its scan code.
uint8_t CursorScan(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    default:
      return 0;
  }
}

// The number of a CSI n ~ key, to its scan code (vt220 and rxvt numbering).
uint8_t TildeScan(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 4:
    case 8:
      return scan::kEnd;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::FinishCsi(uint8_t final_byte, std::deque<KeyEvent>& out) {
  uint8_t code = 0;
  if (final_byte == '~') {
    code = TildeScan(std::atoi(params_.c_str()));  // "4;5" reads as 4: modifiers ignored
  } else if (params_.empty() || params_[0] == '1') {
    code = CursorScan(final_byte);  // "1;5A" is Ctrl-Up: still Up
  }
  if (code != 0) Scan(code, out);
}

// Each state's reading of a byte: true when the state took it; false when
// the state has ended and the byte is read in the ground state, as a key
// of its own.
bool KeyDecoder::InEscape(uint8_t byte, std::deque<KeyEvent>& out) {
  if (byte == '[') {
    state_ = State::kCsi;
    params_.clear();
    return true;
  }
  if (byte == 'O') {
    state_ = State::kSs3;
    return true;
  }
  // Esc and another key: Alt held down. The Esc counts on its own.
  state_ = State::kGround;
  out.push_back({kEsc, 0});
  return false;
}

bool KeyDecoder::InCsi(uint8_t byte, std::deque<KeyEvent>& out) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < 16) params_ += static_cast<char>(byte);
    return true;
  }
  state_ = State::kGround;
  if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi(byte, out);
    return true;
  }
  return false;  // a broken sequence
}

bool KeyDecoder::InSs3(uint8_t byte, std::deque<KeyEvent>& out) {
  state_ = State::kGround;
  if (const uint8_t code = CursorScan(byte)) Scan(code, out);
  return true;
}

bool KeyDecoder::InUtf8(uint8_t byte, std::deque<KeyEvent>& out) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::kGround;  // a broken character is dropped
    return false;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--utf8_left_ == 0) {
    state_ = State::kGround;
    // An overlong form (DEL as E0 81 BF, say) is no character.
    if (code_point_ >= utf8_minimum_) {
      if (const uint8_t c = UnicodeToCp437(code_point_)) out.push_back({c, 0});
    }
  }
  return true;
}

bool KeyDecoder::InGround(uint8_t byte, std::deque<KeyEvent>& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0x7F || byte == 0x08) {
    out.push_back({8, 0});
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::kUtf8;
    utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8_minimum_ = byte >= 0xF0 ? 0x10000 : byte >= 0xE0 ? 0x800 : 0x80;
    code_point_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
  } else if (byte != 0 && byte < 0x80) {
    out.push_back({byte, 0});  // a NUL (Ctrl-Space) would read as a key without a scan code
  }
  return true;
}

void KeyDecoder::Feed(uint8_t byte, std::deque<KeyEvent>& out) {
  bool taken = false;
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      taken = InEscape(byte, out);
      break;
    case State::kCsi:
      taken = InCsi(byte, out);
      break;
    case State::kSs3:
      taken = InSs3(byte, out);
      break;
    case State::kUtf8:
      taken = InUtf8(byte, out);
      break;
  }
  if (!taken) InGround(byte, out);
}

void KeyDecoder::Timeout(std::deque<KeyEvent>& out) {
  if (state_ == State::kEscape) out.push_back({kEsc, 0});
  state_ = State::kGround;
}

}  // namespace tvx
