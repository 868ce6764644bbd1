#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/core/View.h"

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

// Common behaviour of the bar and its drop-down boxes. A menu view runs
// modally (Execute) while it is open; the bar opens itself on F10 (cmMenu),
// on Alt plus a title's hot letter and on a click, and returns the chosen
// command, which it then issues with PutEvent.
class TMenuView : public TView {
 public:
  TMenuView(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent = nullptr);
  void HandleEvent(TEvent& event) override;
  // The highlighted item's context (or, when it has none, the nearest
  // parent's highlighted item's), so the status line shows its hint.
  uint16_t GetHelpCtx() override;
  TPalette GetPalette() const override;
  uint16_t Execute() override;

  // The first enabled item in display order (submenus searched in place)
  // whose key code is keyCode, or null.
  TMenuItem* HotKey(uint16_t keyCode);
  // The item carrying command, searched the same way (for tests and for
  // changing an item's text at run time).
  TMenuItem* FindCommand(uint16_t command);
  // The item of this menu (not its submenus) whose hot letter is ch,
  // compared without regard to case, or null.
  TMenuItem* FindItem(char ch);
  // Replaces an item's text (key, command and context stay) and redraws.
  void SetItemName(TMenuItem& item, std::string name);
  // Brings every item's Disabled flag in line with its command; true when
  // one changed.
  static bool UpdateMenu(TMenu& menu);

  std::shared_ptr<TMenu> Menu;
  TMenuView* ParentMenu;
  TMenuItem* Current = nullptr;  // the highlighted item

 protected:
  virtual TRect GetItemRect(const TMenuItem& item);
  virtual std::unique_ptr<TMenuView> NewSubView(const TRect& bounds, std::shared_ptr<TMenu> menu);
  // True for the bar, whose titles run left to right.
  virtual bool Horizontal() const { return false; }
  // Colours of an item drawn normal or highlighted, enabled or not.
  TAttrPair ItemColor(const TMenuItem& item, bool highlighted) const;

 private:
  TMenuView* TopMenu();
  TMenuItem* DefaultItem();
  void Step(int direction);
  // Lights the item under the mouse (none when it is over no item).
  void TrackMouse(const TEvent& event);
  bool MouseInOwner(const TEvent& event);
  bool MouseInMenus(const TEvent& event);
  // Runs the bar modally with title lit (its box dropped when open), first
  // handling start when it is an event, and issues what was chosen.
  void RunFrom(const TEvent& start, TMenuItem* title, bool open);

  // The states of Execute's loop, each handling one kind of event.
  struct TRun;
  void BeginRun(TRun& run);
  uint16_t EndRun(TRun& run);
  void HandleMouse(TRun& run);
  void HandleKey(TRun& run);
  void HandleLetter(TRun& run);
  void HandleCommand(TRun& run);
  void RunSubMenu(TRun& run);

  // What a view and the one that runs it (a parent box, or RunFrom) hand
  // each other around Execute, which ExecView calls without arguments: set
  // before the run, read after it.
  struct TLink {
    // The event that opened this view, handled before any other.
    TEvent Start;
    // Drop the lit title's box as soon as the bar opens.
    bool OpenOnStart = false;
    // An event this view did not use and hands back to its parent.
    TEvent Leftover;
    // Set when Esc closed this box: its parent stays open without a box.
    bool Escaped = false;
  };
  TLink link_;
};

// The top row of the screen.
class TMenuBar : public TMenuView {
 public:
  TMenuBar(const TRect& bounds, std::vector<TMenuItem> items);
  void Draw() override;

 protected:
  TRect GetItemRect(const TMenuItem& item) override;
  bool Horizontal() const override { return true; }
};

// A drop-down box of a menu. bounds.a is where its top-left corner should
// go and bounds.b the limit it must stay within (usually the owner's size);
// the box sizes itself to its items and moves left or up to fit.
class TMenuBox : public TMenuView {
 public:
  TMenuBox(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent);
  void Draw() override;

 protected:
  TRect GetItemRect(const TMenuItem& item) override;
};

}  // namespace ui
