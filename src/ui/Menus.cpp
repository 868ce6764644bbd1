// Placeholder bodies; the menu views are filled in separately.
#include "ui/Menus.h"

namespace ui {

// SubMenu stays null and Disabled false; an empty name would make the entry count as a separator.
TMenuItem MenuItem(std::string name, uint16_t command, uint16_t keyCode, uint16_t helpCtx, std::string param) {
  TMenuItem i;
  i.Name = std::move(name);
  i.Command = command;
  i.KeyCode = keyCode;
  i.HelpCtx = helpCtx;
  i.Param = std::move(param);
  return i;
}
// Command stays 0 and Param empty, so the non-null SubMenu pointer is what sets this entry apart
// from a command item. Copies of the entry share one TMenu, so a change to its Items shows through
// each copy.
TMenuItem SubMenu(std::string name, uint16_t helpCtx, std::vector<TMenuItem> items, uint16_t keyCode) {
  TMenuItem i;
  i.Name = std::move(name);
  i.HelpCtx = helpCtx;
  i.KeyCode = keyCode;
  i.SubMenu = std::make_shared<TMenu>();
  i.SubMenu->Items = std::move(items);
  return i;
}
// The default item has an empty Name, which is what IsSeparator tests.
TMenuItem MenuLine() { return TMenuItem{}; }

// The menu is shared with the caller, while parent is a plain pointer that this view does not own.
TMenuView::TMenuView(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent)
    : TView(bounds), Menu(std::move(menu)), ParentMenu(parent) {}
void TMenuView::HandleEvent(TEvent& event) { TView::HandleEvent(event); }
uint16_t TMenuView::GetHelpCtx() { return HelpCtx; }
TPalette TMenuView::GetPalette() const { return {}; }
uint16_t TMenuView::Execute() { return 0; }
TMenuItem* TMenuView::HotKey(uint16_t) { return nullptr; }
TMenuItem* TMenuView::FindCommand(uint16_t) { return nullptr; }
TRect TMenuView::GetItemRect(const TMenuItem&) { return {}; }
std::unique_ptr<TMenuView> TMenuView::NewSubView(const TRect&, std::shared_ptr<TMenu>) { return nullptr; }

TMenuBar::TMenuBar(const TRect& bounds, std::vector<TMenuItem> items)
    : TMenuView(bounds, std::make_shared<TMenu>()) {
  // The base was given a fresh empty TMenu, so Menu is not null here and can take the items.
  Menu->Items = std::move(items);
  GrowMode = gfGrowHiX;
  // Added with |= to keep the options the base class has set.
  Options |= ofPreProcess;
}
void TMenuBar::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, U' ', MapColor(apMenuNormal), Size.x);
  WriteLine(0, 0, Size.x, 1, b);
}
TRect TMenuBar::GetItemRect(const TMenuItem&) { return {}; }

TMenuBox::TMenuBox(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent)
    : TMenuView(bounds, std::move(menu), parent) {}
void TMenuBox::Draw() {}
TRect TMenuBox::GetItemRect(const TMenuItem&) { return {}; }

}  // namespace ui
