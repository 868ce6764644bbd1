#pragma once
#include <string>
#include <vector>

#include "ui/View.h"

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

// The bottom row: the first definition whose range holds the current help
// context supplies the items; an uncovered context leaves the row empty.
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
  const std::vector<TStatusItem>* Items() const { return items_; }
  uint16_t Context() const { return helpCtx_; }

  std::vector<TStatusDef> Defs;

 private:
  void FindItems();
  const std::vector<TStatusItem>* items_ = nullptr;
  uint16_t helpCtx_ = 0xFFFF;
  bool first_ = true;
};

}  // namespace ui
