/*
 * Paints one row of command items and turns a key press or a click into the command of the
 * matching item. Update asks the top view for its help context and remembers the first definition
 * covering it; painting, hit-testing and key lookup then read that definition through Items. Mouse
 * and key handling call Update first, so they act on the present context even when no idle pass
 * has run since it changed.
 */
#include "ui/core/StatusLine.h"

#include <algorithm>

namespace ui {
namespace {

// The two extra columns are the blanks around the text: a CStrLen of 4 takes 6 columns.
int ItemWidth(const TStatusItem& item) { return CStrLen(item.Text) + 2; }

}  // namespace

TStatusDef StatusHint(uint16_t helpCtx, std::string text) {
  return TStatusDef{helpCtx, helpCtx, {TStatusItem{std::move(text), 0, 0}}};
}

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), Defs(std::move(defs)) {
  // Both vertical flags shift top and bottom by the same amount, so the row keeps its height and
  // its distance from the owner's bottom edge; the right edge follows the width.
  GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  EventMask |= evBroadcast;
}

// An empty palette makes MapColor hand the colour indices to the owner unchanged.
TPalette TStatusLine::GetPalette() const { return {}; }

const std::vector<TStatusItem>* TStatusLine::Items() const {
  if (def_ < 0 || def_ >= static_cast<int>(Defs.size())) return nullptr;
  return &Defs[static_cast<size_t>(def_)].Items;
}

void TStatusLine::FindItems() {
  def_ = -1;
  // Both ends of a range count and the first match wins, so a narrow range must stand before a
  // wide one that contains it.
  for (size_t i = 0; i < Defs.size(); ++i)
    if (helpCtx_ >= Defs[i].Min && helpCtx_ <= Defs[i].Max) {
      def_ = static_cast<int>(i);
      return;
    }
}

void TStatusLine::Update() {
  TView* top = TopView();
  const uint16_t h = top ? top->GetHelpCtx() : uint16_t{hcNoContext};
  // first_ forces the first lookup even when the context equals helpCtx_'s initial 0xFFFF.
  if (first_ || h != helpCtx_) {
    first_ = false;
    helpCtx_ = h;
    selected_ = -1;
    FindItems();
    DrawView();
  }
}

// Items are laid out left to right, each with a blank on both sides; the
// blank after the last one may fall off the line, but an item whose text
// does not fit any more is left out, and so is every hidden one. Drawing
// and hit-testing both walk this one layout.
void TStatusLine::ForEachShown(const std::function<bool(size_t index, int at, int width)>& visit) const {
  const auto* items = Items();
  if (!items) return;
  int at = 0;
  for (size_t i = 0; i < items->size(); ++i) {
    const auto& item = (*items)[i];
    if (item.Text.empty()) continue;
    const int w = ItemWidth(item);
    // With Size.x 10 and a first item of width 6, a second of width 5 passes (6 + 5 - 1 = 10) and
    // is shown 4 wide without its last blank; one of width 6 ends the walk, and so hides those
    // after it too.
    if (at + w - 1 > Size.x) break;
    const int shown = std::min(w, Size.x - at);
    if (!visit(i, at, shown)) return;
    at += shown;
  }
}

int TStatusLine::ItemAt(int x) const {
  int hit = -1;
  ForEachShown([&](size_t i, int at, int w) {
    if (x >= at && x < at + w) hit = static_cast<int>(i);
    return hit < 0;
  });
  return hit;
}

void TStatusLine::Draw() {
  const TAttrPair normal{MapColor(apMenuNormal), MapColor(apMenuShortcut)};
  const TAttrPair select{MapColor(apMenuSelected), MapColor(apMenuSelectedShortcut)};
  const uint8_t dim = MapColor(apMenuDisabled);
  const uint8_t dimSelect = MapColor(apMenuSelectedDisabled);
  TDrawBuffer b;
  b.MoveChar(0, U' ', normal.Lo, Size.x);
  ForEachShown([&](size_t i, int at, int w) {
    const auto& item = (*Items())[i];
    const bool lit = static_cast<int>(i) == selected_;
    TAttrPair c = lit ? select : normal;
    // A hint has command 0 and is never dimmed.
    if (item.Command != 0 && !CommandEnabled(item.Command))
      c = lit ? TAttrPair{dimSelect, dimSelect} : TAttrPair{dim, dim};
    b.MoveChar(at, U' ', c.Lo, w);
    b.MoveCStr(at + 1, item.Text, c);
    return true;
  });
  WriteLine(0, 0, Size.x, 1, b);
}

void TStatusLine::HandleEvent(TEvent& event) {
  switch (event.What) {
    case evMouseDown: {
      if (!MouseInView(event.Mouse.Where)) break;
      Update();
      const auto* items = Items();
      const int hit = ItemAt(MakeLocal(event.Mouse.Where).x);
      // A click on a hint or on the empty part is left alone, so an open
      // menu still closes on it.
      if (!items || hit < 0 || (*items)[static_cast<size_t>(hit)].Command == 0) break;
      selected_ = hit;
      DrawView();
      // The loop reads into a copy; the caller's event stays the mouse press until it is rewritten
      // as a command or cleared below.
      TEvent e = event;
      while (MouseEvent(e, evMouseMove)) {
        const int t = MouseInView(e.Mouse.Where) ? ItemAt(MakeLocal(e.Mouse.Where).x) : -1;
        if (t != selected_) {
          selected_ = t;
          DrawView();
        }
      }
      const int chosen = MouseInView(e.Mouse.Where) ? ItemAt(MakeLocal(e.Mouse.Where).x) : -1;
      selected_ = -1;
      DrawView();
      // An idle pass may have switched the definition while the button was held, so the items are
      // fetched again.
      items = Items();
      const uint16_t command = (items && chosen >= 0) ? (*items)[static_cast<size_t>(chosen)].Command : 0;
      if (command != 0 && CommandEnabled(command)) {
        event.What = evCommand;
        event.Message = TMessageEvent{command, nullptr, 0};
      } else {
        ClearEvent(event);
      }
      break;
    }
    case evKeyDown: {
      if (event.KeyDown.KeyCode == kbNoKey) break;
      Update();
      const auto* items = Items();
      if (!items) break;
      // The lookup goes over the definition itself, not the layout, so keys also work for items
      // that have no text or did not fit.
      for (const auto& item : *items) {
        if (item.KeyCode == event.KeyDown.KeyCode && item.Command != 0 && CommandEnabled(item.Command)) {
          event.What = evCommand;
          event.Message = TMessageEvent{item.Command, nullptr, 0};
          return;
        }
      }
      break;
    }
    case evBroadcast:
      if (event.Message.Command == cmCommandSetChanged) DrawView();
      break;
    default:
      break;
  }
}

}  // namespace ui
