#include "editor/light_bar.h"

#include <new>
#include <string>

#include "runtime/failure.h"

namespace tvx {
namespace {

constexpr char kTopLeft = '\xDA', kHorizontal = '\xC4', kTopRight = '\xBF', kVertical = '\xB3',
               kBottomLeft = '\xC0', kBottomRight = '\xD9';

constexpr int kUp = 0x4800, kLeft = 0x4B00, kDown = 0x5000, kRight = 0x4D00, kHome = 0x4700,
              kEnd = 0x4F00, kEnter = 13, kEsc = 27;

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
  if (X + Width > 80) Width = static_cast<int16_t>(80 - X);
  Head = nullptr;
  Count = 0;
}

void LightBar::AddItem(std::string_view label) {
  std::string text(label.substr(0, 32));
  ++Count;
  text.resize(static_cast<size_t>(Width < 0 ? 0 : Width), ' ');
  auto* item = new (std::nothrow) BarItem;
  if (item == nullptr) Fail(203, "", "out of memory for a menu entry");
  item->Init(nullptr, nullptr, X, static_cast<int16_t>(Y + Count - 1), Count, text);
  if (Head == nullptr) {
    Head = item;
    item->Prev = item;
    item->Next = item;
  } else {
    BarItem* last = Head->Prev;
    item->Prev = last;
    item->Next = Head;
    last->Next = item;
    Head->Prev = item;
  }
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
    if (key == 0) key = console.KeyPressed() ? console.ReadKey() * 256 : 0;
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
  if (Head == nullptr) return;
  Head->Prev->Next = nullptr;
  while (Head != nullptr) {
    BarItem* item = Head;
    Head = item->Next;
    delete item;
  }
  Current = nullptr;
  Count = 0;
}

}  // namespace tvx
