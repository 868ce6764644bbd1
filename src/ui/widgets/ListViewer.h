#pragma once
#include <string>

#include "ui/core/View.h"

namespace ui {

class TScrollBar;

// A list of Range items shown in NumCols columns, each column as tall as
// the view, with one focused item. Derived views give the text of an item
// through GetText. VScrollBar follows the focused item (it may lie
// horizontally, as under a many-column list); HScrollBar, for one column,
// shifts the text sideways. The scroll bars are owned by the list's owner.
//
// Keys: arrows, PgUp/PgDn, Home/End (top and bottom of the page),
// Ctrl-PgUp/Ctrl-PgDn (first and last item). A double click or Space
// selects the focused item: the owner receives the broadcast
// cmListItemSelected with InfoPtr = the list. Other keys are left alone.
class TListViewer : public TView {
 public:
  TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar, TScrollBar* vScrollBar);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  // Active, inactive, focused, selected, divider.
  TPalette GetPalette() const override;
  void ChangeBounds(const TRect& bounds) override;

  // The text of item (0 .. Range-1), at most maxLen bytes are shown.
  virtual std::string GetText(int item, int maxLen);
  // Tells the owner that item was chosen (after focusing it).
  virtual void SelectItem(int item);

  // Focuses item and scrolls it into view.
  void FocusItem(int item);
  // As FocusItem, with item clamped to the list.
  void FocusItemNum(int item);
  // Changes the number of items; the focus stays within them.
  void SetRange(int range);

  int NumCols;
  int TopItem = 0;
  int Focused = 0;
  int Range = 0;
  TScrollBar* HScrollBar;
  TScrollBar* VScrollBar;

 private:
  int ItemAt(TPoint local) const;
  int ColWidth() const;
  void SetSteps();
  void KeepFocusVisible();
};

}  // namespace ui
