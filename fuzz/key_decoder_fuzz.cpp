// The key decoder on any byte stream, split anywhere, with timeouts at any
// point: every key is a character or a known scan code, and a timeout
// always settles the decoder.
//
// Input: pairs of bytes; the first of each pair says whether a timeout
// follows the second.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <set>

#include "console/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<uint8_t> kScans = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  tvx::KeyDecoder decoder;
  std::deque<tvx::KeyEvent> keys;
  for (size_t i = 0; i + 1 < size; i += 2) {
    decoder.Feed(data[i + 1], keys);
    if (data[i] & 1) {
      decoder.Timeout(keys);
      if (decoder.Pending()) std::abort();
    }
  }
  decoder.Timeout(keys);
  if (decoder.Pending()) std::abort();
  for (const tvx::KeyEvent& key : keys) {
    if (key.ch == 0 && !kScans.count(key.scan)) std::abort();
    if (key.ch != 0 && key.scan != 0) std::abort();
    if (key.ch == 0x7F) std::abort();  // DEL is always Backspace
  }
  return 0;
}
