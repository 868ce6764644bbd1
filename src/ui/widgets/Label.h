#pragma once
#include <string>

#include "ui/core/View.h"

namespace ui {

// A caption for a control. Clicking it, or its hot letter, focuses Link;
// it is drawn highlighted while Link has the focus. Link may be null (a
// plain caption); it must live in the same owner as the label.
class TLabel : public TView {
 public:
  TLabel(const TRect& bounds, std::string text, TView* link);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  // Normal text, highlighted text, and their shortcut letters.
  TPalette GetPalette() const override;

  std::string Text;
  TView* Link;
  bool Light = false;

 private:
  void FocusLink(TEvent& event);
};

}  // namespace ui
