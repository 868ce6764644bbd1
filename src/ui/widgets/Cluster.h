#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/View.h"

namespace ui {

// A group of marked items laid out in columns as tall as the view, each
// with a hot letter between tildes. Arrows move among the items, Space or
// a click presses the one under the cursor, and a hot letter (Alt with it
// anywhere in the owner, the plain letter when the cluster has the focus
// or the focused control leaves it alone) moves there and presses it.
// Items whose bit in EnableMask is clear are drawn dimmed and skipped.
//
// Record layout: one 16-bit little-endian word (Value).
class TCluster : public TView {
 public:
  TCluster(const TRect& bounds, std::vector<std::string> items);

  void HandleEvent(TEvent& event) override;
  // Normal, focused item, shortcut, focused shortcut, disabled.
  TPalette GetPalette() const override;
  size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

  virtual bool Mark(int item) = 0;
  virtual void Press(int item) = 0;
  virtual void MovedTo(int item) { (void)item; }

  bool ButtonState(int item) const;
  // Enables or disables the items whose bits are set in mask.
  void SetButtonState(uint32_t mask, bool enable);

  int Count() const { return static_cast<int>(Strings.size()); }
  // Column where item starts, and the item under a local point (-1: none).
  int Column(int item) const;
  int Row(int item) const;
  int FindSel(TPoint local) const;

  std::vector<std::string> Strings;
  uint32_t Value = 0;
  int Sel = 0;  // the item under the cursor
  uint32_t EnableMask = 0xFFFFFFFFu;

 protected:
  // Draws every item as icon (e.g. " ( ) ") with the marker at the icon's
  // third cell when Mark(item) holds.
  void DrawBox(std::string_view icon, char32_t marker);

 private:
  void MoveSel(int item);
  int Step(int from, int delta) const;
};

}  // namespace ui
