#pragma once
#include <string_view>

namespace ui {
class TDialog;
}

// The non-modal "please wait" box of every long operation. At most one is
// up at a time; every caller closes its box before another is shown.
namespace config {

extern ui::TDialog* WaitBox;

// Puts the box up on the desktop and paints it at once; returns without
// waiting. When it cannot be made nothing is shown.
void ShowWaitBox(std::string_view message);
// Destroys the box, if one is up.
void CloseWaitBox();

}  // namespace config
