#pragma once
#include <string>

#include "sys/Clock.h"
#include "ui/core/View.h"

namespace ui {

// The time of day as "hh:mm:ss" at the start of a 9-column view on the menu
// row. The application's idle pass calls Update.
class TClockView : public TView {
 public:
  explicit TClockView(const TRect& bounds);
  void Draw() override;
  // Reads the clock and redraws when the second has changed.
  void Update();
  const std::string& Shown() const { return shown_; }

 private:
  sys::TDateTime read_;
  std::string shown_;
};

}  // namespace ui
