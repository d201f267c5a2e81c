// The ANSI parser and the PC screen on any bytes: what the parser hands
// on is what its states allow, ESC always begins a sequence, a text byte
// in the ground state is always printed, and the screen's cursor never
// leaves its 80 by 25 cells.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ansi/parser.h"
#include "ansi/pc_screen.h"

namespace {

class Checked final : public tvx::ParserActions {
 public:
  int printed = 0;
  void Print(uint8_t byte) override {
    if (byte < 0x20) std::abort();
    ++printed;
  }
  void Execute(uint8_t byte) override {
    if (byte >= 0x20 || byte == 0x1B) std::abort();
  }
  void CsiDispatch(const tvx::CsiSequence& s) override {
    if (s.count < 0 || s.count > tvx::CsiSequence::kMaxParameters) std::abort();
    if (s.final < 0x40 || s.final > 0x7E) std::abort();
    if (s.intermediate != 0 && (s.intermediate < 0x20 || s.intermediate > 0x2F)) std::abort();
    if (s.marker != 0 && (s.marker < 0x3C || s.marker > 0x3F)) std::abort();
  }
  void EscDispatch(uint8_t intermediate, uint8_t final) override {
    if (final < 0x30 || final > 0x7E) std::abort();
    if (intermediate != 0 && (intermediate < 0x20 || intermediate > 0x2F)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Checked actions;
  tvx::AnsiParser parser(actions);
  for (size_t i = 0; i < size; ++i) {
    const bool ground = parser.state() == tvx::AnsiParser::State::kGround;
    const int before = actions.printed;
    parser.Feed(data[i]);
    if (data[i] == 0x1B && parser.state() != tvx::AnsiParser::State::kEscape) std::abort();
    if (ground && data[i] >= 0x20 && actions.printed != before + 1) std::abort();
  }
  tvx::PcScreen screen;
  screen.Feed(std::span(data, size));
  if (screen.cursor_x() < 1 || screen.cursor_x() > 80) std::abort();
  if (screen.cursor_y() < 1 || screen.cursor_y() > 25) std::abort();
  return 0;
}
