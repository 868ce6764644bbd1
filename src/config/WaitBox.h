#pragma once
#include <string_view>

namespace ui {
class TDialog;
}

// The non-modal "please wait" box of every long operation. At most one is
// up at a time; every caller closes its box before another is shown.
// The box is a view of the program's desktop, which owns it and is the one
// place it is looked up: no pointer to it is kept that could outlive it
// (the desktop deletes it at shut-down, or when a halt takes the screen
// down).
namespace config {

// The box that is up, or null.
ui::TDialog* ShownWaitBox();

// Puts the box up on the desktop and paints it at once; returns without
// waiting. When it cannot be made nothing is shown.
void ShowWaitBox(std::string_view message);
// Destroys the box, if one is up.
void CloseWaitBox();

// Writes Count, right-aligned in five columns, into the box (when one is
// up) at column 36 of row 3, just after its message, in the box's first
// palette colour. A caller that holds the event loop may call it for every
// line it reads: the screen is painted at most ten times a second, and
// always for the first count of a box.
void ShowWaitCount(long Count);

}  // namespace config
