#pragma once
#include <string>

#include "ui/core/View.h"

namespace ui {

enum : uint8_t {
  bfNormal = 0x00,
  bfDefault = 0x01,    // Enter anywhere in the dialog presses it
  bfLeftJust = 0x02,   // title at the left instead of centred
  bfBroadcast = 0x04,  // pressing broadcasts the command to the owner
  bfGrabFocus = 0x08,  // a click also gives it the focus
};

// A push button with a shadow. Title is a PC byte string with the hot
// letter between tildes. The button is dimmed and deaf while its command is
// disabled. Pressing it puts its command into the pending slot (InfoPtr =
// the button), or with bfBroadcast sends it to the owner as a broadcast.
class TButton : public TView {
 public:
  TButton(const TRect& bounds, std::string title, uint16_t command, uint8_t flags);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  virtual void Press();
  // Shows the button pushed in (while the mouse holds it) or out.
  void DrawState(bool down);

  std::string Title;
  uint16_t Command;
  uint8_t Flags;
  bool AmDefault;

 private:
  TRect FaceRect() const;
  bool down_ = false;
};

}  // namespace ui
