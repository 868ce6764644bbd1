#pragma once
#include <cstddef>
#include <string>

#include "ui/core/View.h"

namespace ui {

// The free part of the program's heap budget, right-aligned in a 7-column
// view on the status row. The application's idle pass calls Update.
class THeapView : public TView {
 public:
  explicit THeapView(const TRect& bounds);
  void Draw() override;
  // Reads the free amount and redraws when it has changed.
  void Update();
  size_t Shown() const { return shown_; }

  // The figure as drawn in `width` columns: the plain number when it fits,
  // else in kilobytes ("65536K"), else in megabytes ("64M").
  static std::string FormatFree(size_t bytes, int width = 7);

 private:
  size_t shown_;
};

}  // namespace ui
