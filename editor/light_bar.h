#pragma once
// A vertical menu of fixed-width entries in a single-line box, driven by
// the cursor keys. The entries form a ring, so the bar wraps around. The
// menu owns its entries by value, in a vector, and links them into the ring
// whenever one is added.
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "runtime/dos/short_string.h"

namespace tvx {

struct BarItem {
  BarItem* Prev = nullptr;
  BarItem* Next = nullptr;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Number = 0;
  ShortString<32> Label;

  void Init(BarItem* prev, BarItem* next, int16_t x, int16_t y, int16_t number,
            std::string_view label);
  // The entry in 0x70 under the bar, 0x07 otherwise; TextAttr keeps it.
  void Show(Console& console, bool highlight) const;
  int16_t GetNumber() const { return Number; }
};

struct LightBar {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Width = 0;
  int16_t Count = 0;
  BarItem* Head = nullptr;
  BarItem* Current = nullptr;
  std::vector<BarItem> Items;  // the entries, in the order of adding

  void Init(int16_t x, int16_t y, int16_t width);
  // No memory for the entry ends the program with failure 203 (bad_alloc,
  // reported as every other).
  void AddItem(std::string_view label);
  // The Number of the entry chosen with Enter, or 0 for Esc.
  int16_t Run(Console& console);
  void DrawFrame(Console& console);
  void Done();
};

}  // namespace tvx
