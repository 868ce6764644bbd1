#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

struct TMenu;

// One entry of a menu: a command item, a submenu, or (empty Name) a
// separator line. Texts are PC byte strings; the hot letter is between
// tildes. Disabled follows the command's enabled state.
struct TMenuItem {
  std::string Name;
  std::string Param;  // key text shown at the right
  uint16_t KeyCode = 0;
  uint16_t Command = 0;
  uint16_t HelpCtx = hcNoContext;
  bool Disabled = false;
  std::shared_ptr<TMenu> SubMenu;

  bool IsSeparator() const { return Name.empty(); }
};

struct TMenu {
  std::vector<TMenuItem> Items;
  int Default = 0;  // index of the item highlighted when it opens
};

TMenuItem MenuItem(std::string name, uint16_t command, uint16_t keyCode = 0, uint16_t helpCtx = hcNoContext,
                   std::string param = {});
TMenuItem SubMenu(std::string name, uint16_t helpCtx, std::vector<TMenuItem> items, uint16_t keyCode = 0);
TMenuItem MenuLine();

// Common behaviour of the bar and its drop-down boxes.
class TMenuView : public TView {
 public:
  TMenuView(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent = nullptr);
  void HandleEvent(TEvent& event) override;
  uint16_t GetHelpCtx() override;
  TPalette GetPalette() const override;
  uint16_t Execute() override;

  // The first enabled item in display order (submenus searched in place)
  // whose key code is keyCode, or null.
  TMenuItem* HotKey(uint16_t keyCode);
  // The item carrying command, searched the same way (for tests and for
  // changing an item's text at run time).
  TMenuItem* FindCommand(uint16_t command);

  std::shared_ptr<TMenu> Menu;
  TMenuView* ParentMenu;
  TMenuItem* Current = nullptr;  // the highlighted item

 protected:
  virtual TRect GetItemRect(const TMenuItem& item);
  virtual std::unique_ptr<TMenuView> NewSubView(const TRect& bounds, std::shared_ptr<TMenu> menu);
};

// The top row of the screen.
class TMenuBar : public TMenuView {
 public:
  TMenuBar(const TRect& bounds, std::vector<TMenuItem> items);
  void Draw() override;

 protected:
  TRect GetItemRect(const TMenuItem& item) override;
};

// A drop-down box of a menu.
class TMenuBox : public TMenuView {
 public:
  TMenuBox(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent);
  void Draw() override;

 protected:
  TRect GetItemRect(const TMenuItem& item) override;
};

}  // namespace ui
