#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/core/View.h"

namespace ui {

// A status key: text (the part between tildes highlighted; an empty text is
// not shown but the key still works), key code (0: mouse only), command (0
// for a hint, which only shows its text).
struct TStatusItem {
  std::string Text;
  uint16_t KeyCode = 0;
  uint16_t Command = 0;
};

// The items shown while the current help context lies in [Min, Max].
struct TStatusDef {
  uint16_t Min = 0;
  uint16_t Max = 0xFFFF;
  std::vector<TStatusItem> Items;
};

// A definition for the single context helpCtx that only shows text (the
// hint of a menu item).
TStatusDef StatusHint(uint16_t helpCtx, std::string text);

// The bottom row: the first definition whose range holds the current help
// context supplies the items; an uncovered context leaves the row empty.
// The program passes it every key and every click on it before anyone else
// (also while a dialog runs modally): a key of an enabled item, or a click
// on one, turns the event into that item's command.
class TStatusLine : public TView {
 public:
  TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  // Picks the definition for the top view's help context; redraws when it
  // or the enabled commands changed. The application's idle pass calls it.
  void Update();

  // The items shown now (null when no definition covers the context).
  const std::vector<TStatusItem>* Items() const;
  uint16_t Context() const { return helpCtx_; }

  std::vector<TStatusDef> Defs;

 private:
  void FindItems();
  // The index of the shown item under column x, or -1.
  int ItemAt(int x) const;
  void ForEachShown(const std::function<bool(size_t index, int at, int width)>& visit) const;

  int def_ = -1;       // index into Defs of the definition shown
  int selected_ = -1;  // the item held down by the mouse
  uint16_t helpCtx_ = 0xFFFF;
  bool first_ = true;
};

}  // namespace ui
