#pragma once
#include "ui/core/View.h"

namespace ui {

// The editor's position on the bottom line of its window's frame:
// "line:column" with the colon at column 8, and a mark at the left while
// the text has unsaved changes.
class TIndicator : public TView {
 public:
  explicit TIndicator(const TRect& bounds);
  void Draw() override;
  void SetState(uint16_t aState, bool enable) override;
  // location is the cursor as column (x) and line (y), both from 0.
  void SetValue(TPoint location, bool modified);

  TPoint Location;
  bool Modified = false;
};

}  // namespace ui
