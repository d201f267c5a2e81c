/*
 * Draws a boxed vertical menu and moves a bar over its entries until Enter chooses one or Esc
 * leaves. Init sets place and width, AddItem fills the vector and links the ring, and Run draws
 * the box and then moves Current along the links as keys arrive. Head and Current point into
 * Items, so entries are added before Run, at least one of them, and DrawFrame sets Current afresh.
 * Done drops the entries and the pointers together.
 */
#include "editor/light_bar.h"

#include <string>

#include "console/key_decoder.h"

namespace tvx {
namespace {

constexpr char kTopLeft = '\xDA', kHorizontal = '\xC4', kTopRight = '\xBF', kVertical = '\xB3',
               kBottomLeft = '\xC0', kBottomRight = '\xD9';

// A key as Run reads it: the character, or for a key without one its scan
// code times 256.
constexpr int Extended(uint8_t code) { return code * 256; }
// Scan code 72 gives 72 * 256 = 18432, above any one-byte character, so one switch can tell both
// kinds of key apart.
constexpr int kUp = Extended(scan::kUp), kLeft = Extended(scan::kLeft),
              kDown = Extended(scan::kDown), kRight = Extended(scan::kRight),
              kHome = Extended(scan::kHome), kEnd = Extended(scan::kEnd), kEnter = 13, kEsc = 27;

}  // namespace

void BarItem::Init(BarItem* prev, BarItem* next, int16_t x, int16_t y, int16_t number,
                   std::string_view label) {
  Prev = prev;
  Next = next;
  X = x;
  Y = y;
  Number = number;
  Label.Assign(label);
}

void BarItem::Show(Console& console, bool highlight) const {
  console.TextAttr = highlight ? 0x70 : 0x07;
  console.GotoXY(X, Y);
  console.WriteText(Label.view());
}

void LightBar::Init(int16_t x, int16_t y, int16_t width) {
  X = x;
  Y = y;
  Width = width;
  if (Width > 32) Width = 32;
  // With x 70 and width 20 this leaves 10. X + Width is then at most 80, so the right side of the
  // box still fits the row.
  if (X + Width > 80) Width = static_cast<int16_t>(80 - X);
  Head = nullptr;
  Count = 0;
  Items.clear();
}

void LightBar::AddItem(std::string_view label) {
  std::string text(label.substr(0, 32));
  ++Count;
  // Both cuts and pads: with equal lengths, redrawing an entry recolours its whole row.
  text.resize(static_cast<size_t>(Width < 0 ? 0 : Width), ' ');
  Items.emplace_back();
  // Count is already raised, so numbers start at 1 and 0 stays free for Esc.
  Items.back().Init(nullptr, nullptr, X, static_cast<int16_t>(Y + Count - 1), Count, text);
  // The vector may have moved its entries: the ring is linked anew.
  const size_t n = Items.size();
  for (size_t i = 0; i < n; ++i) {
    // Adding n keeps the unsigned index from going below zero: for i = 0 of 5 it gives 4, the last
    // entry.
    Items[i].Prev = &Items[(i + n - 1) % n];
    Items[i].Next = &Items[(i + 1) % n];
  }
  Head = &Items.front();
}

void LightBar::DrawFrame(Console& console) {
  const std::string line(static_cast<size_t>(Width), kHorizontal);
  console.GotoXY(X - 1, Y - 1);
  console.WriteText(kTopLeft + line + kTopRight);
  for (int r = Y; r <= Y + Count - 1; ++r) {
    console.GotoXY(X - 1, r);
    console.WriteText(std::string(1, kVertical));
    console.GotoXY(X + Width, r);
    console.WriteText(std::string(1, kVertical));
  }
  console.GotoXY(X - 1, Y + Count);
  console.WriteText(kBottomLeft + line + kBottomRight);
  // The box is finished by now, because Show changes TextAttr and would recolour it.
  Current = Head;
  BarItem* item = Head;
  do {
    item->Show(console, false);
    item = item->Next;
  } while (item != Head);
}

int16_t LightBar::Run(Console& console) {
  const int x = console.WhereX();
  const int y = console.WhereY();
  DrawFrame(console);
  int16_t result = 0;
  for (bool done = false; !done;) {
    Current->Show(console, true);
    int key = console.ReadKey();
    // A key without a character arrives as 0 and then its scan code. A lone 0 stays 0 and matches
    // no case.
    if (key == 0) key = console.KeyPressed() ? console.ReadKey() * 256 : 0;
    // The bar is taken off before Current moves, and also before Enter or Esc ends the loop.
    Current->Show(console, false);
    switch (key) {
      case kUp:
      case kLeft:
        Current = Current->Prev;
        break;
      case kDown:
      case kRight:
        Current = Current->Next;
        break;
      case kHome:
        Current = Head;
        break;
      case kEnd:
        Current = Head->Prev;
        break;
      case kEnter:
        result = Current->GetNumber();
        done = true;
        break;
      case kEsc:
        result = 0;
        done = true;
        break;
      default:
        break;
    }
  }
  console.GotoXY(x, y);
  return result;
}

void LightBar::Done() {
  Items.clear();
  Items.shrink_to_fit();
  Head = nullptr;
  Current = nullptr;
  Count = 0;
}

}  // namespace tvx
