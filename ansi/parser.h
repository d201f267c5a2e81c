#pragma once
// The byte stream of an ANSI screen split into text, controls and escape
// sequences, in the states of the DEC/ANSI parser model: ground, escape,
// escape intermediate, CSI entry, parameter, intermediate and ignore, and
// the control strings (OSC, DCS, SOS, PM, APC), which run to ST or BEL.
// What each byte does in each state is a table (parser.cpp), not code:
//   - CAN and SUB abort any sequence, ESC starts a new one anywhere;
//   - C0 controls inside a sequence are carried out without ending it;
//   - a parameter saturates at kMaxParameter instead of overflowing, and an
//     empty one is 0, its default; parameters past kMaxParameters are
//     dropped;
//   - a sequence with a colon, or a marker (< = > ?) after its first byte,
//     is ignored whole.
// Bytes 0x80 to 0xFF are code page 437 text, never C1 controls.
// The parser holds a few bytes of state and nothing else: it does not grow
// with the screen.
#include <array>
#include <cstdint>

namespace tvx {

// A complete control sequence, CSI P...P I...I F.
struct CsiSequence {
  static constexpr int kMaxParameters = 16;
  static constexpr uint16_t kMaxParameter = 65535;
  std::array<uint16_t, kMaxParameters> parameters{};
  int count = 0;             // parameters given; "" counts as none, ";" as two
  uint8_t marker = 0;        // a private marker (< = > ?) as the first byte, or 0
  uint8_t intermediate = 0;  // the last intermediate byte (0x20 to 0x2F), or 0
  uint8_t final = 0;
  // Parameter i, or 0 (its default) when it was not given.
  uint16_t operator[](int i) const { return i < count ? parameters[i] : 0; }
};

// What the parser finds, for the screen to act on.
class ParserActions {
 public:
  virtual void Print(uint8_t byte) = 0;    // a text byte
  virtual void Execute(uint8_t byte) = 0;  // a C0 control other than ESC, CAN and SUB
  virtual void CsiDispatch(const CsiSequence& sequence) = 0;
  virtual void EscDispatch(uint8_t intermediate, uint8_t final) = 0;

 protected:
  ~ParserActions() = default;
};

class AnsiParser {
 public:
  enum class State : uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParameter,
    kCsiIntermediate,
    kCsiIgnore,
    kControlString,
  };
  static constexpr int kStates = 8;

  explicit AnsiParser(ParserActions& actions) : actions_(actions) {}
  void Feed(uint8_t byte);
  State state() const { return state_; }

 private:
  void Clear();
  void Parameter(uint8_t byte);

  ParserActions& actions_;
  State state_ = State::kGround;
  CsiSequence sequence_;
};

}  // namespace tvx
