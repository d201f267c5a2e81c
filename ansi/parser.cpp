#include "ansi/parser.h"

#include <algorithm>

namespace tvx {
namespace {

using State = AnsiParser::State;

enum class Action : uint8_t {
  kIgnore,       // nothing
  kPrint,        // a text byte
  kExecute,      // a C0 control
  kClear,        // a new sequence begins
  kCollect,      // an intermediate byte
  kMarker,       // a private marker
  kParameter,    // a digit or ';'
  kEscDispatch,  // ESC I... F ends
  kCsiDispatch,  // CSI P... I... F ends
};

// A byte range, what it does and the state it leads to.
struct Range {
  uint8_t first;
  uint8_t last;
  Action action;
  State next;
};

struct Step {
  Action action = Action::kIgnore;
  State next = State::kGround;
};

constexpr State kGround = State::kGround;
constexpr State kEscape = State::kEscape;
constexpr State kEscInt = State::kEscapeIntermediate;
constexpr State kCsiEntry = State::kCsiEntry;
constexpr State kCsiParam = State::kCsiParameter;
constexpr State kCsiInt = State::kCsiIntermediate;
constexpr State kCsiIgnore = State::kCsiIgnore;
constexpr State kString = State::kControlString;

// The C0 controls carried out inside a sequence without ending it: all but
// CAN (0x18), SUB (0x1A) and ESC (0x1B), which the rules for every state
// take (kAnywhere).
#define TVX_C0_IN(state)                                                                          \
  Range{0x00, 0x17, Action::kExecute, state}, Range{0x19, 0x19, Action::kExecute, state}, Range { \
    0x1C, 0x1F, Action::kExecute, state                                                           \
  }

// A byte above 0x7F is code page 437 text: it abandons a sequence and is
// shown.
#define TVX_TEXT_ENDS_SEQUENCE \
  Range { 0x80, 0xFF, Action::kPrint, kGround }

constexpr Range kGroundRanges[] = {
    {0x00, 0x1F, Action::kExecute, kGround},
    {0x20, 0xFF, Action::kPrint, kGround},  // DEL (0x7F) too: the PC shows it as a glyph
};
constexpr Range kEscapeRanges[] = {
    TVX_C0_IN(kEscape),
    {0x20, 0x2F, Action::kCollect, kEscInt},
    {0x30, 0x7E, Action::kEscDispatch, kGround},
    {'[', '[', Action::kClear, kCsiEntry},
    {']', ']', Action::kIgnore, kString},  // OSC
    {'P', 'P', Action::kIgnore, kString},  // DCS
    {'X', 'X', Action::kIgnore, kString},  // SOS
    {'^', '^', Action::kIgnore, kString},  // PM
    {'_', '_', Action::kIgnore, kString},  // APC
    {0x7F, 0x7F, Action::kIgnore, kEscape},
    TVX_TEXT_ENDS_SEQUENCE,
};
constexpr Range kEscIntRanges[] = {
    TVX_C0_IN(kEscInt),
    {0x20, 0x2F, Action::kCollect, kEscInt},
    {0x30, 0x7E, Action::kEscDispatch, kGround},
    {0x7F, 0x7F, Action::kIgnore, kEscInt},
    TVX_TEXT_ENDS_SEQUENCE,
};
constexpr Range kCsiEntryRanges[] = {
    TVX_C0_IN(kCsiEntry),
    {0x20, 0x2F, Action::kCollect, kCsiInt},
    {0x30, 0x39, Action::kParameter, kCsiParam},
    {0x3A, 0x3A, Action::kIgnore, kCsiIgnore},
    {0x3B, 0x3B, Action::kParameter, kCsiParam},
    {0x3C, 0x3F, Action::kMarker, kCsiParam},
    {0x40, 0x7E, Action::kCsiDispatch, kGround},
    {0x7F, 0x7F, Action::kIgnore, kCsiEntry},
    TVX_TEXT_ENDS_SEQUENCE,
};
constexpr Range kCsiParamRanges[] = {
    TVX_C0_IN(kCsiParam),
    {0x20, 0x2F, Action::kCollect, kCsiInt},
    {0x30, 0x39, Action::kParameter, kCsiParam},
    {0x3A, 0x3A, Action::kIgnore, kCsiIgnore},
    {0x3B, 0x3B, Action::kParameter, kCsiParam},
    {0x3C, 0x3F, Action::kIgnore, kCsiIgnore},
    {0x40, 0x7E, Action::kCsiDispatch, kGround},
    {0x7F, 0x7F, Action::kIgnore, kCsiParam},
    TVX_TEXT_ENDS_SEQUENCE,
};
constexpr Range kCsiIntRanges[] = {
    TVX_C0_IN(kCsiInt),
    {0x20, 0x2F, Action::kCollect, kCsiInt},
    {0x30, 0x3F, Action::kIgnore, kCsiIgnore},
    {0x40, 0x7E, Action::kCsiDispatch, kGround},
    {0x7F, 0x7F, Action::kIgnore, kCsiInt},
    TVX_TEXT_ENDS_SEQUENCE,
};
constexpr Range kCsiIgnoreRanges[] = {
    TVX_C0_IN(kCsiIgnore),
    {0x20, 0x3F, Action::kIgnore, kCsiIgnore},
    {0x40, 0x7E, Action::kIgnore, kGround},
    {0x7F, 0x7F, Action::kIgnore, kCsiIgnore},
    TVX_TEXT_ENDS_SEQUENCE,
};
// A control string's bytes are dropped up to BEL, or ST (ESC \, which the
// escape state takes as an ESC sequence of its own).
constexpr Range kStringRanges[] = {
    {0x00, 0xFF, Action::kIgnore, kString},
    {0x07, 0x07, Action::kIgnore, kGround},
};

#undef TVX_C0_IN
#undef TVX_TEXT_ENDS_SEQUENCE

// In every state but ground: CAN and SUB abort the sequence. In every
// state: ESC begins a new one.
constexpr Range kSequenceAbort[] = {
    {0x18, 0x18, Action::kIgnore, kGround},
    {0x1A, 0x1A, Action::kIgnore, kGround},
};
constexpr Range kAnywhere[] = {{0x1B, 0x1B, Action::kClear, kEscape}};

struct Table {
  Step steps[AnsiParser::kStates][256];
};

template <size_t N>
constexpr void Fill(Table& table, State state, const Range (&ranges)[N]) {
  for (const Range& range : ranges) {
    for (int byte = range.first; byte <= range.last; ++byte) {
      table.steps[static_cast<int>(state)][byte] = {range.action, range.next};
    }
  }
}

// The table, each state's ranges in order (a later range overrides an
// earlier one), then the rules for every state.
constexpr Table MakeTable() {
  Table table{};
  Fill(table, kGround, kGroundRanges);
  Fill(table, kEscape, kEscapeRanges);
  Fill(table, kEscInt, kEscIntRanges);
  Fill(table, kCsiEntry, kCsiEntryRanges);
  Fill(table, kCsiParam, kCsiParamRanges);
  Fill(table, kCsiInt, kCsiIntRanges);
  Fill(table, kCsiIgnore, kCsiIgnoreRanges);
  Fill(table, kString, kStringRanges);
  for (int state = 1; state < AnsiParser::kStates; ++state) {
    Fill(table, static_cast<State>(state), kSequenceAbort);
  }
  for (int state = 0; state < AnsiParser::kStates; ++state) {
    Fill(table, static_cast<State>(state), kAnywhere);
  }
  return table;
}

constexpr Table kTable = MakeTable();

}  // namespace

void AnsiParser::Clear() { sequence_ = CsiSequence{}; }

// A digit adds to the current parameter, saturating; ';' ends it. Past the
// last parameter kept, digits go nowhere but still count.
void AnsiParser::Parameter(uint8_t byte) {
  CsiSequence& s = sequence_;
  if (s.count == 0) s.count = 1;
  if (byte == ';') {
    if (s.count <= CsiSequence::kMaxParameters) ++s.count;
    return;
  }
  if (s.count > CsiSequence::kMaxParameters) return;
  uint16_t& p = s.parameters[s.count - 1];
  const uint32_t grown = p * 10u + (byte - '0');
  p = static_cast<uint16_t>(std::min<uint32_t>(grown, CsiSequence::kMaxParameter));
}

void AnsiParser::Feed(uint8_t byte) {
  const Step step = kTable.steps[static_cast<int>(state_)][byte];
  switch (step.action) {
    case Action::kIgnore:
      break;
    case Action::kPrint:
      actions_.Print(byte);
      break;
    case Action::kExecute:
      actions_.Execute(byte);
      break;
    case Action::kClear:
      Clear();
      break;
    case Action::kCollect:
      sequence_.intermediate = byte;
      break;
    case Action::kMarker:
      sequence_.marker = byte;
      break;
    case Action::kParameter:
      Parameter(byte);
      break;
    case Action::kEscDispatch:
      actions_.EscDispatch(sequence_.intermediate, byte);
      break;
    case Action::kCsiDispatch:
      sequence_.final = byte;
      sequence_.count = std::min(sequence_.count, CsiSequence::kMaxParameters);
      actions_.CsiDispatch(sequence_);
      break;
  }
  state_ = step.next;
}

}  // namespace tvx
