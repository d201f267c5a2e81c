#pragma once
// A small model of a terminal with autowrap off: enough of the escape
// sequences that the painter sends to replay them, so that a test can
// compare the cells a terminal would show with the console's cells.
#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace tvx::testing {

class VtModel {
 public:
  explicit VtModel(int colours) : colours_(colours) { Clear(); }
  void Feed(std::string_view bytes);

  // The cell as code page 437 byte and PC attribute; blanks come back as
  // 32 with the background only.
  uint8_t Char(int col, int row) const { return cells_[Index(col, row)].ch; }
  uint8_t Attr(int col, int row) const { return cells_[Index(col, row)].attr; }
  int x() const { return x_; }
  int y() const { return y_; }
  bool error() const { return error_; }  // a sequence the painter should not send

 private:
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
  };
  static int Index(int col, int row) { return (row - 1) * kColumns + (col - 1); }
  void Clear();
  void Sgr(std::string_view params);
  void Csi(std::string_view params, char final_byte);
  void Print(char32_t code_point);
  uint8_t Attribute() const;

  int colours_;
  Cell cells_[kColumns * kRows];
  int x_ = 1, y_ = 1;
  int fg_ = 7, bg_ = 0;  // PC colours
  bool bright_ = false, bold_ = false, blink_ = false, reverse_ = false;
  bool error_ = false;
  // Parser state.
  int state_ = 0;  // 0 text, 1 after Esc, 2 in a CSI sequence
  char params_[32] = {};
  int params_length_ = 0;
  char32_t code_point_ = 0;
  int utf8_left_ = 0;
};

}  // namespace tvx::testing
