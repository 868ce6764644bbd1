#include "ui/widgets/ClockView.h"

#include <cstdio>

#include "sys/Clock.h"

namespace ui {
namespace {

std::string TimeText() {
  sys::TDateTime now = sys::LocalNow();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.Hour % 100, now.Minute % 100, now.Second % 100);
  return text;
}

}  // namespace

TClockView::TClockView(const TRect& bounds) : TView(bounds), shown_(TimeText()) {}

void TClockView::Draw() {
  uint8_t color = MapColor(apMenuNormal);
  TDrawBuffer b;
  b.MoveChar(0, U' ', color, Size.x);
  b.MoveStr(0, shown_, color, Size.x);
  WriteLine(0, 0, Size.x, 1, b);
}

void TClockView::Update() {
  std::string now = TimeText();
  if (now == shown_) return;
  shown_ = std::move(now);
  DrawView();
}

}  // namespace ui
