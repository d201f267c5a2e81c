#pragma once
// A terminal for tests: keys are scripted in, the console's cells are read
// out. When the script runs out, input has ended.
#include <deque>
#include <string>

#include "console/terminal.h"

namespace tvx {

class HeadlessTerminal : public Terminal {
 public:
  // Characters of text become keys; see Key() for the others.
  void Type(const std::string& text);
  void Key(uint8_t ch, uint8_t scan = 0) { keys_.push_back({ch, scan}); }
  size_t keys_left() const { return keys_.size(); }
  int beeps() const { return beeps_; }

  void Beep() override { ++beeps_; }
  void Present(const ScreenState&) override {}
  bool WaitKey(KeyEvent& key) override;
  bool HasKey() override { return !keys_.empty(); }
  void DropKeys() override { keys_.clear(); }

 private:
  std::deque<KeyEvent> keys_;
  int beeps_ = 0;
};

}  // namespace tvx
