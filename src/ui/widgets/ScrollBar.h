#pragma once
#include "ui/core/View.h"

namespace ui {

// Parts of a scroll bar, as ScrollStep receives them.
enum : int {
  sbLeftArrow = 0,
  sbRightArrow = 1,
  sbPageLeft = 2,
  sbPageRight = 3,
  sbUpArrow = 4,
  sbDownArrow = 5,
  sbPageUp = 6,
  sbPageDown = 7,
  sbIndicator = 8,
};

// A vertical (one column wide) or horizontal bar with two arrows, page
// areas and a thumb. It tells its owner of every change of Value with the
// broadcast cmScrollBarChanged and of every click with cmScrollBarClicked
// (InfoPtr = the bar). With ofPostProcess set it also takes the keys the
// focused view leaves alone.
class TScrollBar : public TView {
 public:
  explicit TScrollBar(const TRect& bounds);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  // Called when Value changed; tells the owner.
  virtual void ScrollDraw();
  // How far a click on part moves Value.
  virtual int ScrollStep(int part);

  // Values are clamped: Max is at least Min, Value lies within them.
  void SetParams(int value, int min, int max, int pgStep, int arStep);
  void SetRange(int min, int max) { SetParams(Value, min, max, PgStep, ArStep); }
  void SetStep(int pgStep, int arStep) { SetParams(Value, Min, Max, pgStep, arStep); }
  void SetValue(int value) { SetParams(value, Min, Max, PgStep, ArStep); }

  bool Vertical() const { return Size.x == 1; }
  // Where the thumb is drawn, 1 .. length-2.
  int ThumbPos() const;
  // The part under a point in the bar's own coordinates, -1 outside.
  int PartAt(TPoint local) const;

  int Value = 0;
  int Min = 0;
  int Max = 0;
  int PgStep = 1;
  int ArStep = 1;

 private:
  int Length() const { return Vertical() ? Size.y : Size.x; }
};

}  // namespace ui
