#pragma once
#include <string>

#include "ui/core/Group.h"

namespace ui {

class TScrollBar;

enum : uint8_t {
  wfMove = 0x01,
  wfGrow = 0x02,
  wfClose = 0x04,
  wfZoom = 0x08,
};

enum : int {
  wnNoNumber = 0,
};

enum class TWindowPalette { Blue, Cyan, Gray };

// The border of a window: title, number, close and zoom marks; dragging
// its top line moves the window, its lower right corner resizes it.
class TFrame : public TView {
 public:
  explicit TFrame(const TRect& bounds);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t aState, bool enable) override;
};

// A movable window with a frame. Title is a PC byte string.
class TWindow : public TGroup {
 public:
  TWindow(const TRect& bounds, std::string title, int number);

  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  void SetState(uint16_t aState, bool enable) override;
  void SizeLimits(TPoint& min, TPoint& max) override;
  virtual const std::string& GetTitle(int maxSize);
  virtual void Close();
  virtual void Zoom();

  // The interior (inside the frame), in the window's coordinates.
  TRect InteriorBounds() const;
  // A scroll bar along the right or bottom edge of the frame.
  TScrollBar* StandardScrollBar(bool vertical);

  uint8_t Flags = wfMove | wfGrow | wfClose | wfZoom;
  TRect ZoomRect;
  int Number;
  std::string Title;
  TWindowPalette Palette = TWindowPalette::Blue;
  TFrame* Frame = nullptr;
};

}  // namespace ui
