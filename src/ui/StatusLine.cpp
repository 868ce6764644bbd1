// Placeholder bodies; the status line is filled in separately.
#include "ui/StatusLine.h"

namespace ui {

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs) : TView(bounds), Defs(std::move(defs)) {
  GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
}
void TStatusLine::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, U' ', MapColor(apMenuNormal), Size.x);
  WriteLine(0, 0, Size.x, 1, b);
}
void TStatusLine::HandleEvent(TEvent& event) { TView::HandleEvent(event); }
TPalette TStatusLine::GetPalette() const { return {}; }
void TStatusLine::Update() {}
void TStatusLine::FindItems() {}

}  // namespace ui
