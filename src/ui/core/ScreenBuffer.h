#pragma once
#include <vector>

#include "ui/core/DrawBuffer.h"
#include "ui/core/Geometry.h"

namespace ui {

// The whole screen as cells; the framework paints into one of these and
// sends the driver only what differs from the last one shown.
class TScreenBuffer {
 public:
  void Resize(int w, int h) {
    w_ = w;
    h_ = h;
    cells_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), TCell{});
  }
  int Width() const { return w_; }
  int Height() const { return h_; }
  TCell& At(int x, int y) { return cells_[static_cast<size_t>(y) * w_ + x]; }
  const TCell& At(int x, int y) const { return cells_[static_cast<size_t>(y) * w_ + x]; }
  const TCell* Row(int y) const { return &cells_[static_cast<size_t>(y) * w_]; }
  void Fill(TCell c) { cells_.assign(cells_.size(), c); }

 private:
  int w_ = 0;
  int h_ = 0;
  std::vector<TCell> cells_;
};

// Where the view being drawn writes: its origin on the screen and the clip
// rectangle (screen coordinates), and whether a wide character has been
// written, so that the paint mends halves left alone only then.
struct TPaintContext {
  TScreenBuffer* Buffer = nullptr;
  TPoint Origin;
  TRect Clip;
  bool WideCells = false;
};
// The paint in progress (null between paints). Global so that the draw
// calls deep inside a view's Draw reach the screen buffer without every
// Draw taking it; only the framework's paint sets it.
extern TPaintContext* CurrentPaint;

}  // namespace ui
