#pragma once
#include "ui/core/Window.h"

namespace ui {

// A gray window for modal work: Esc gives Cancel, Enter presses the
// default button, and OK/Cancel/Yes/No end it while it runs modally.
class TDialog : public TWindow {
 public:
  TDialog(const TRect& bounds, std::string title);
  void HandleEvent(TEvent& event) override;
  bool Valid(uint16_t command) override;
};

}  // namespace ui
