#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/View.h"

namespace ui {

// One line of a static text after wrapping.
struct TTextLine {
  std::string Text;
  bool Centred = false;
};

// Text that does not react to anything. '\n' starts a new line; a line
// that begins with character 3 is centred (the 3 is not shown), and so are
// the lines it wraps into. Lines longer than the view wrap at a blank, or
// are cut where there is none.
class TStaticText : public TView {
 public:
  TStaticText(const TRect& bounds, std::string text);

  void Draw() override;
  TPalette GetPalette() const override;
  virtual std::string GetText() const { return Text; }

  // The lines text takes in a view width columns wide.
  static std::vector<TTextLine> WrapLines(std::string_view text, int width);

  std::string Text;
};

}  // namespace ui
