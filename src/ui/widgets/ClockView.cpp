#include "ui/widgets/ClockView.h"

#include <cstdio>

#include "sys/Clock.h"

namespace ui {
namespace {

std::string TimeText(const sys::TDateTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.Hour % 100, now.Minute % 100, now.Second % 100);
  return text;
}

}  // namespace

TClockView::TClockView(const TRect& bounds)
    : TView(bounds), read_(sys::LocalNow()), shown_(TimeText(read_)) {}

void TClockView::Draw() {
  uint8_t color = MapColor(apMenuNormal);
  TDrawBuffer b;
  b.MoveChar(0, U' ', color, Size.x);
  b.MoveStr(0, shown_, color, Size.x);
  WriteLine(0, 0, Size.x, 1, b);
}

void TClockView::Update() {
  // Long transfers call this once a line: the text is made only when the
  // clock has moved on.
  const sys::TDateTime now = sys::LocalNow();
  if (now == read_) return;
  read_ = now;
  std::string text = TimeText(now);
  if (text == shown_) return;
  shown_ = std::move(text);
  DrawView();
}

}  // namespace ui
