#pragma once
#include <vector>

#include "ui/core/Menus.h"
#include "ui/core/StatusLine.h"

namespace app {

// The reader's menu tree, in display order.
std::vector<ui::TMenuItem> NewsMenuItems();
// The status definitions, in list order: the first whose range holds the
// current help context supplies the status line.
std::vector<ui::TStatusDef> NewsStatusDefs();

}  // namespace app
