#pragma once
#include <string_view>

#include "ui/core/Event.h"

namespace ui {

class TView;

// The hot letter of a text with tildes ("E~x~it" gives 'X'), upper case, or
// 0 when the text has none.
char HotKey(std::string_view text);

// True when event is the key for hot letter `hot` as seen by `view`: Alt
// with the letter always; the plain letter too while view's owner is in its
// post-processing phase (the focused control left the key alone, which an
// input line never does with a printable character) or when plainToo is
// set (the view itself has the focus).
bool IsHotKey(const TView& view, const TEvent& event, char hot, bool plainToo = false);

}  // namespace ui
