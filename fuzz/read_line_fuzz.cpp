// ReadLine on any keys: never more than 126 characters held, the result
// never longer than asked, the cursor always on the screen.
//
// Input: a byte for max, then keys as byte pairs (character, scan code);
// Enter ends each line, and the lines follow one another.
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int max = data[0];
  tvx::HeadlessTerminal terminal;
  for (size_t i = 1; i + 1 < size; i += 2) terminal.Key(data[i], data[i] == 0 ? data[i + 1] : 0);
  tvx::Console console(terminal);
  console.Open();
  console.GotoXY(1 + data[0] % 80, 1 + data[0] % 25);
  try {
    for (;;) {
      const std::string line = console.ReadLine(max);
      if (line.size() > static_cast<size_t>(max) || line.size() > tvx::kMaxLineLength) std::abort();
      if (console.WhereX() < 1 || console.WhereX() > 80 || console.WhereY() < 1 ||
          console.WhereY() > 25) {
        std::abort();
      }
    }
  } catch (const tvx::Stop&) {
    // the keys ran out, which ends the console as a break does
  }
  tvx::ClearBreak();
  return 0;
}
