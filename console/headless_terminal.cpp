/*
 * Scripted keys wait in a queue: Type appends at the back, WaitKey takes from the front without
 * blocking.
 */
#include "console/headless_terminal.h"

namespace tvx {

void HeadlessTerminal::Type(const std::string& text) {
  for (const char c : text) keys_.push_back({static_cast<uint8_t>(c), 0});
}

bool HeadlessTerminal::WaitKey(KeyEvent& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace tvx
