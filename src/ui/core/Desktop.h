#pragma once
#include "ui/core/Group.h"

namespace ui {

// The desktop's pattern.
class TBackground : public TView {
 public:
  TBackground(const TRect& bounds, char32_t pattern);
  void Draw() override;
  TPalette GetPalette() const override;
  char32_t Pattern;
};

// The area between menu bar and status line that holds the windows.
class TDesktop : public TGroup {
 public:
  explicit TDesktop(const TRect& bounds);
  void HandleEvent(TEvent& event) override;
  // Brings the next window (in drawing order) to the front.
  void SelectNextWindow(bool forwards);
  TBackground* Background = nullptr;
};

}  // namespace ui
