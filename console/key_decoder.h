#pragma once
// Turns the bytes a terminal sends into PC key events: escape sequences of
// the cursor and editing keys in their CSI and SS3 forms (with or without
// modifiers) become a 0 and a scan code, DEL and BS become Backspace, and
// UTF-8 characters become their code page 437 byte. Sequences may arrive
// split across reads; a lone Esc is known only when no byte follows it in
// time, which the caller reports with Timeout().
#include <cstdint>
#include <deque>
#include <string>

#include "console/terminal.h"

namespace tvx {

// PC scan codes of the keys without a character.
namespace scan {
inline constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
}  // namespace scan

class KeyDecoder {
 public:
  void Feed(uint8_t byte, std::deque<KeyEvent>& out);
  // No byte followed within the escape time: a lone Esc is Esc, and an
  // unfinished sequence is dropped.
  void Timeout(std::deque<KeyEvent>& out);
  // A sequence or a UTF-8 character is unfinished.
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };
  bool InGround(uint8_t byte, std::deque<KeyEvent>& out);
  bool InEscape(uint8_t byte, std::deque<KeyEvent>& out);
  bool InCsi(uint8_t byte, std::deque<KeyEvent>& out);
  bool InSs3(uint8_t byte, std::deque<KeyEvent>& out);
  bool InUtf8(uint8_t byte, std::deque<KeyEvent>& out);
  void FinishCsi(uint8_t final_byte, std::deque<KeyEvent>& out);
  static void Scan(uint8_t code, std::deque<KeyEvent>& out) { out.push_back({0, code}); }

  State state_ = State::kGround;
  std::string params_;  // parameter bytes of a CSI sequence
  char32_t code_point_ = 0;
  int utf8_left_ = 0;
  char32_t utf8_minimum_ = 0;  // the smallest code point of that length
};

}  // namespace tvx
