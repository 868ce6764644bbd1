/*
 * Looks up, draws and runs a tree of menus: a horizontal bar and the boxes that drop from it. An
 * idle bar's HandleEvent takes a click, key or cmMenu and calls RunFrom, which lights a title and
 * enters the modal loop in Execute. Each pass handles one event, may drop a box through
 * RunSubMenu, and that box runs the same loop one level deeper. Results travel back as a command
 * number, unused events through link_, whose inputs must be set before the run and outputs read
 * after it. Current points into Menu->Items, so that vector must not be resized or reordered while
 * a view is open.
 */
#include "ui/core/Menus.h"

#include <algorithm>

#include "ui/core/Group.h"

namespace ui {
namespace {

// Changes a to z alone; every other byte, including those above 127, is compared as it stands.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Depth-first search in display order. It asks CommandEnabled directly instead of trusting the
// Disabled flag, so when two items share a key and the first is disabled, the second is found. A
// submenu item's own KeyCode is not matched here; HandleEvent checks those of the bar's titles
// itself.
TMenuItem* FindKeyIn(TMenu& menu, uint16_t keyCode) {
  for (auto& item : menu.Items) {
    if (item.IsSeparator()) continue;
    if (item.SubMenu) {
      if (TMenuItem* p = FindKeyIn(*item.SubMenu, keyCode)) return p;
    } else if (item.KeyCode == keyCode && TView::CommandEnabled(item.Command)) {
      return &item;
    }
  }
  return nullptr;
}

// Unlike the key search, this finds disabled items too.
TMenuItem* FindCommandIn(TMenu& menu, uint16_t command) {
  for (auto& item : menu.Items) {
    if (item.IsSeparator()) continue;
    if (item.SubMenu) {
      if (TMenuItem* p = FindCommandIn(*item.SubMenu, command)) return p;
    } else if (item.Command == command) {
      return &item;
    }
  }
  return nullptr;
}

// Width of a bar title: the text with one blank on each side.
int TitleWidth(const TMenuItem& item) { return CStrLen(item.Name) + 2; }

}  // namespace

TMenuItem MenuItem(std::string name, uint16_t command, uint16_t keyCode, uint16_t helpCtx,
                   std::string param) {
  TMenuItem i;
  i.Name = std::move(name);
  i.Command = command;
  i.KeyCode = keyCode;
  i.HelpCtx = helpCtx;
  i.Param = std::move(param);
  return i;
}

// Command stays 0, since choosing such an item opens its box. Copies of the item share one TMenu,
// and with it the items and the remembered Default.
TMenuItem SubMenu(std::string name, uint16_t helpCtx, std::vector<TMenuItem> items, uint16_t keyCode) {
  TMenuItem i;
  i.Name = std::move(name);
  i.HelpCtx = helpCtx;
  i.KeyCode = keyCode;
  i.SubMenu = std::make_shared<TMenu>();
  i.SubMenu->Items = std::move(items);
  return i;
}

TMenuItem MenuLine() { return TMenuItem{}; }

// --- TMenuView ---------------------------------------------------------------

TMenuView::TMenuView(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent)
    : TView(bounds), Menu(std::move(menu)), ParentMenu(parent) {
  // Needed for cmCommandSetChanged, on which HandleEvent refreshes the Disabled flags.
  EventMask |= evBroadcast;
}

TPalette TMenuView::GetPalette() const { return {}; }

// Works from the innermost box outwards: a parent keeps its Current lit while its box runs, so the
// chain of highlighted items is intact.
uint16_t TMenuView::GetHelpCtx() {
  for (TMenuView* c = this; c; c = c->ParentMenu)
    if (c->Current && c->Current->HelpCtx != hcNoContext) return c->Current->HelpCtx;
  return HelpCtx;
}

TMenuItem* TMenuView::HotKey(uint16_t keyCode) {
  // Items without a hot key also carry code 0, so without this test the first enabled one of them
  // would match.
  if (keyCode == kbNoKey) return nullptr;
  return FindKeyIn(*Menu, keyCode);
}

TMenuItem* TMenuView::FindCommand(uint16_t command) { return FindCommandIn(*Menu, command); }

TMenuItem* TMenuView::FindItem(char ch) {
  // GetAltChar gives 0 for a key that is no Alt code; callers pass that straight in and rely on
  // null coming back.
  if (ch == 0) return nullptr;
  const char want = UpperAscii(ch);
  for (auto& item : Menu->Items) {
    // The first tilde decides: in "~F~ile" it is at index 0, so the hot letter is the F at index
    // 1. A name without a tilde, or ending in its first one, has no hot letter.
    size_t t = item.Name.find('~');
    if (t != std::string::npos && t + 1 < item.Name.size() && UpperAscii(item.Name[t + 1]) == want)
      return &item;
  }
  return nullptr;
}

// An open box keeps its width, which is worked out in its constructor. An empty name would turn
// the item into a separator.
void TMenuView::SetItemName(TMenuItem& item, std::string name) {
  item.Name = std::move(name);
  DrawView();
}

bool TMenuView::UpdateMenu(TMenu& menu) {
  bool changed = false;
  for (auto& item : menu.Items) {
    if (item.IsSeparator()) continue;
    if (item.SubMenu) {
      // The recursive call stands left of || so that it still runs once changed is true; swapped,
      // later submenus would keep stale flags.
      changed = UpdateMenu(*item.SubMenu) || changed;
    } else {
      bool disabled = !CommandEnabled(item.Command);
      if (disabled != item.Disabled) {
        item.Disabled = disabled;
        changed = true;
      }
    }
  }
  return changed;
}

TAttrPair TMenuView::ItemColor(const TMenuItem& item, bool highlighted) const {
  // Both halves of the pair are the same colour, so the hot letter of a disabled item does not
  // stand out.
  if (item.Disabled) {
    uint8_t a = MapColor(highlighted ? apMenuSelectedDisabled : apMenuDisabled);
    return {a, a};
  }
  if (highlighted) return {MapColor(apMenuSelected), MapColor(apMenuSelectedShortcut)};
  return {MapColor(apMenuNormal), MapColor(apMenuShortcut)};
}

TRect TMenuView::GetItemRect(const TMenuItem&) { return {}; }

std::unique_ptr<TMenuView> TMenuView::NewSubView(const TRect& bounds, std::shared_ptr<TMenu> menu) {
  return std::make_unique<TMenuBox>(bounds, std::move(menu), this);
}

TMenuView* TMenuView::TopMenu() {
  TMenuView* p = this;
  while (p->ParentMenu) p = p->ParentMenu;
  return p;
}

// Default may be out of range or on a separator, so it is checked before use; the fallback is the
// first item that can be lit. Null means the menu has none.
TMenuItem* TMenuView::DefaultItem() {
  auto& items = Menu->Items;
  if (Menu->Default >= 0 && Menu->Default < static_cast<int>(items.size()) &&
      !items[static_cast<size_t>(Menu->Default)].IsSeparator())
    return &items[static_cast<size_t>(Menu->Default)];
  for (auto& item : items)
    if (!item.IsSeparator()) return &item;
  return nullptr;
}

void TMenuView::Step(int direction) {
  auto& items = Menu->Items;
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  // Starting just outside the list makes the first step land on item 0 going down or n - 1 going
  // up when nothing is lit.
  int i = direction > 0 ? -1 : n;
  for (int k = 0; k < n; ++k)
    if (Current == &items[static_cast<size_t>(k)]) i = k;
  // At most n steps, so a menu of separators ends the loop with Current unchanged, and a sole
  // selectable item is found again.
  for (int step = 0; step < n; ++step) {
    // Adding n covers the negative remainder C++ gives: with n = 3, going up from 0 yields (-1 +
    // 3) % 3 = 2.
    i = ((i + direction) % n + n) % n;
    if (!items[static_cast<size_t>(i)].IsSeparator()) {
      Current = &items[static_cast<size_t>(i)];
      return;
    }
  }
}

void TMenuView::TrackMouse(const TEvent& event) {
  TPoint mouse = MakeLocal(event.Mouse.Where);
  Current = nullptr;
  for (auto& item : Menu->Items) {
    if (item.IsSeparator()) continue;
    if (GetItemRect(item).Contains(mouse)) {
      Current = &item;
      return;
    }
  }
}

// Tests the parent's lit item, the one this box dropped from. The bar has no parent and gets
// false.
bool TMenuView::MouseInOwner(const TEvent& event) {
  if (!ParentMenu || !ParentMenu->Current) return false;
  TPoint p = ParentMenu->MakeLocal(event.Mouse.Where);
  return ParentMenu->GetItemRect(*ParentMenu->Current).Contains(p);
}

// Looks at the views above this one; this view itself is not tested.
bool TMenuView::MouseInMenus(const TEvent& event) {
  for (TMenuView* p = ParentMenu; p; p = p->ParentMenu)
    if (p->MouseInView(event.Mouse.Where)) return true;
  return false;
}

// One run of Execute: the event in hand and what handling it decided.
struct TMenuView::TRun {
  // None keeps the loop going, Select acts on the lit item, and Return leaves the loop.
  enum TAction { None, Select, Return };
  TEvent Event;
  // Event is still to be handled: no new one is read first.
  bool Have = false;
  // The lit item opens without Enter: the bar, once one of its boxes has
  // dropped, drops the next one as the highlight moves.
  bool AutoSelect = false;
  uint16_t Result = 0;
  TAction Action = None;
};

// The modal loop of an open menu view. A box hands the events it does not
// use (arrows to the side, clicks elsewhere, commands) back to its parent
// through link_, so only the bar ever gives an event back to the program.
uint16_t TMenuView::Execute() {
  TRun run;
  BeginRun(run);
  // The highlight last drawn; the view is redrawn when Current differs from it.
  TMenuItem* shown = nullptr;
  do {
    run.Action = TRun::None;
    if (!run.Have) GetEvent(run.Event);
    run.Have = false;
    switch (run.Event.What) {
      case evMouseDown:
      case evMouseUp:
      case evMouseMove:
        HandleMouse(run);
        break;
      case evKeyDown:
        HandleKey(run);
        break;
      case evCommand:
        HandleCommand(run);
        break;
      default:
        break;
    }
    if (shown != Current) {
      shown = Current;
      DrawView();
    }
    // With AutoSelect alone a lit submenu opens, but a lit command item still needs an explicit
    // Select.
    if ((run.Action == TRun::Select || (run.Action == TRun::None && run.AutoSelect)) && Current) {
      if (Current->SubMenu)
        RunSubMenu(run);
      else if (run.Action == TRun::Select)
        run.Result = Current->Command;
    }
    // A command that is chosen but disabled closes nothing.
    if (run.Result != 0 && CommandEnabled(run.Result)) {
      run.Action = TRun::Return;
      // The event has served its purpose; left in place, EndRun would hand it to the parent as
      // unused.
      run.Event.What = evNothing;
      run.Have = false;
    } else {
      run.Result = 0;
    }
  } while (run.Action != TRun::Return);
  return EndRun(run);
}

void TMenuView::BeginRun(TRun& run) {
  // Escaped and Leftover are outputs and are cleared before the run. Start and OpenOnStart are
  // inputs, cleared below once taken over, so a later run does not replay them.
  link_.Escaped = false;
  link_.Leftover = TEvent{};
  UpdateMenu(*Menu);
  DrawView();
  // Opened on a title by key, the bar drops that title's box at once;
  // opened by a click, it handles that click first.
  if (link_.OpenOnStart) {
    // Have is set although Event may be empty: the first pass then reads no input, finds nothing
    // to handle, and AutoSelect drops the box of the lit title.
    run.AutoSelect = true;
    run.Have = true;
  }
  if (link_.Start.What != evNothing) {
    run.Event = link_.Start;
    run.Have = true;
  }
  link_.Start = TEvent{};
  link_.OpenOnStart = false;
  // A view opened by a mouse event gets no default highlight; TrackMouse decides what is lit.
  if (!Current && run.Event.What == evNothing) Current = DefaultItem();
}

uint16_t TMenuView::EndRun(TRun& run) {
  const TEvent& e = run.Event;
  // A box hands back whatever it left unhandled, while the bar keeps nothing but commands. Right
  // arrow in a box, for example, becomes the bar's next event, moves its highlight and, with
  // AutoSelect on, drops the neighbouring box.
  if (e.What != evNothing && (ParentMenu || e.What == evCommand)) link_.Leftover = e;
  if (Current) {
    // Remembers the position, so the next opening by key lights the same item.
    Menu->Default = static_cast<int>(Current - Menu->Items.data());
    Current = nullptr;
  }
  DrawView();
  return run.Result;
}

void TMenuView::HandleMouse(TRun& run) {
  const TEvent& e = run.Event;
  switch (e.What) {
    case evMouseDown:
      if (MouseInView(e.Mouse.Where) || MouseInOwner(e)) {
        TrackMouse(e);
        if (Horizontal()) run.AutoSelect = true;
      } else {
        // The click stays in run.Event, so the parent gets it next and judges it against its own
        // area.
        run.Action = TRun::Return;
      }
      break;
    case evMouseUp:
      // Released on the title that opened this box: stay open for the
      // keyboard; on an item: choose it; anywhere else: close.
      TrackMouse(e);
      if (MouseInOwner(e))
        Current = DefaultItem();
      else if (Current)
        run.Action = TRun::Select;
      else
        run.Action = TRun::Return;
      break;
    case evMouseMove:
      // Moves with no button held change nothing. A drag onto a menu further up closes this box
      // and passes the move on; a drag outside all menus just puts the highlight out.
      if (e.Mouse.Buttons) {
        TrackMouse(e);
        if (!(MouseInView(e.Mouse.Where) || MouseInOwner(e)) && MouseInMenus(e)) run.Action = TRun::Return;
      }
      break;
    default:
      break;
  }
}

void TMenuView::HandleKey(TRun& run) {
  const uint16_t k = run.Event.KeyDown.KeyCode;
  switch (k) {
    case kbUp:
    case kbDown:
      if (Horizontal()) {
        if (k == kbDown) run.AutoSelect = true;
      } else {
        Step(k == kbDown ? 1 : -1);
      }
      break;
    case kbLeft:
    case kbRight:
      // A box nested in another box returns too, and so does its parent, until the arrow reaches
      // the bar.
      if (Horizontal())
        Step(k == kbRight ? 1 : -1);
      else if (ParentMenu)
        run.Action = TRun::Return;
      break;
    case kbHome:
    case kbEnd:
      // With nothing lit, Step starts from the edge of the list, which gives the first or last
      // selectable item.
      Current = nullptr;
      Step(k == kbHome ? 1 : -1);
      break;
    case kbEnter:
      if (Horizontal()) run.AutoSelect = true;
      run.Action = TRun::Select;
      break;
    case kbEsc:
      // One level at a time: a box closes and leaves its title lit.
      run.Action = TRun::Return;
      // Tells the parent to turn AutoSelect off; its title is still lit, so the box would
      // otherwise drop again at once. The event is emptied so that the same Esc does not close the
      // parent as well.
      link_.Escaped = ParentMenu != nullptr;
      run.Event.What = evNothing;
      break;
    default:
      HandleLetter(run);
      break;
  }
}

// A hot letter (with Alt: of a bar title) or a hot key of any item.
void TMenuView::HandleLetter(TRun& run) {
  const uint16_t k = run.Event.KeyDown.KeyCode;
  TMenuView* target = this;
  // An Alt letter is looked up among the bar's titles, a plain character in this view. A key
  // matching neither is tried as a hot key of the whole tree.
  char ch = GetAltChar(k);
  if (ch)
    target = TopMenu();
  else
    ch = static_cast<char>(run.Event.KeyDown.CharCode());
  TMenuItem* p = target->FindItem(ch);
  if (!p) {
    if (TMenuItem* h = TopMenu()->HotKey(k)) {
      run.Result = h->Command;
      run.Action = TRun::Return;
    }
  } else if (target == this) {
    if (Horizontal()) run.AutoSelect = true;
    run.Action = TRun::Select;
    // Lit before Execute acts on Select, which uses Current.
    Current = p;
  } else if (ParentMenu != target || ParentMenu->Current != p) {
    run.Action = TRun::Return;
  }
}

void TMenuView::HandleCommand(TRun& run) {
  // In a box cmMenu closes it and goes on to the parent; the bar stays open with its title lit and
  // no box. Other commands close every level, and RunFrom issues them again.
  if (run.Event.Message.Command == cmMenu) {
    run.AutoSelect = false;
    if (ParentMenu) run.Action = TRun::Return;
  } else {
    run.Action = TRun::Return;
  }
}

// Drops the box of the lit item and runs it; what it chose becomes the
// result, what it did not use the next event here.
void TMenuView::RunSubMenu(TRun& run) {
  TEvent pass;
  // The box sees the press or drag that opened it, so one mouse movement can go from title to
  // item. After any other event it starts on its default item.
  if (run.Event.What & (evMouseDown | evMouseMove)) pass = run.Event;
  TRect r = GetItemRect(*Current);
  // Converts the item's rectangle to the owner's coordinates, with the box's top on the row below.
  // Under a bar it moves one column left: a title starting at column 1 gets a box at column 0,
  // whose frame line is then in column 1.
  TPoint at{r.a.x + Origin.x - (Horizontal() ? 1 : 0), r.b.y + Origin.y};
  TPoint limit = Owner ? Owner->Size : TPoint{at.x + MaxViewWidth, at.y + 1000};
  std::unique_ptr<TMenuView> box = NewSubView(TRect(at, limit), Current->SubMenu);
  // The box is only lent to the owner while it runs; should its loop be
  // left by an exception, take it back before it is deleted.
  struct TTakeBack {
    TMenuView* box;
    ~TTakeBack() {
      if (box->Owner) box->Owner->Remove(box);
    }
  } takeBack{box.get()};
  box->link_.Start = pass;
  run.Result = Owner ? Owner->ExecView(box.get()) : box->Execute();
  // Read while box still exists; link_ goes away with it.
  if (box->link_.Escaped) run.AutoSelect = false;
  if (box->link_.Leftover.What != evNothing) {
    run.Event = box->link_.Leftover;
    run.Have = true;
  }
}

void TMenuView::RunFrom(const TEvent& start, TMenuItem* title, bool open) {
  link_.Start = start;
  // Set before the run because BeginRun lights a default item only if Current is null; EndRun
  // clears it again.
  Current = title;
  link_.OpenOnStart = open && title != nullptr;
  uint16_t result = Owner ? Owner->ExecView(this) : Execute();
  TEvent left = link_.Leftover;
  link_.Leftover = TEvent{};
  // The chosen command and a leftover one cannot both be present, since choosing a command empties
  // the event.
  if (result != 0 && CommandEnabled(result))
    PutEvent(TEvent::Command(result));
  else if (left.What == evCommand)
    PutEvent(left);
}

void TMenuView::HandleEvent(TEvent& event) {
  // Handled before the checks below, so boxes and an open bar refresh their flags too.
  if (event.What == evBroadcast) {
    if (event.Message.Command == cmCommandSetChanged && UpdateMenu(*Menu)) DrawView();
    return;
  }
  // Only an idle bar opens itself; an open view runs its own loop.
  if (!Horizontal() || GetState(sfModal)) return;
  switch (event.What) {
    case evMouseDown: {
      if (!MouseInView(event.Mouse.Where)) break;
      // Copied first, because the bar still needs the click after ClearEvent.
      TEvent start = event;
      ClearEvent(event);
      RunFrom(start, nullptr, false);
      break;
    }
    case evKeyDown: {
      const uint16_t k = event.KeyDown.KeyCode;
      TMenuItem* title = FindItem(GetAltChar(k));
      // Looks for a title whose own key code is k, which HotKey skips. There is no break, so the
      // last match wins; the kbNoKey test keeps titles without a key from matching.
      if (!title && k != kbNoKey)
        for (auto& item : Menu->Items)
          if (item.SubMenu && item.KeyCode == k) title = &item;
      if (title) {
        ClearEvent(event);
        RunFrom(TEvent{}, title, true);
      } else if (TMenuItem* p = HotKey(k)) {
        ClearEvent(event);
        PutEvent(TEvent::Command(p->Command));
      }
      break;
    }
    case evCommand:
      if (event.Message.Command == cmMenu) {
        // F10 lights the first title without dropping its box.
        ClearEvent(event);
        // Borrows Step to find the first title that is no separator, then puts Current back,
        // leaving it to RunFrom to light it. Menu->Default plays no part here.
        Current = nullptr;
        Step(1);
        TMenuItem* first = Current;
        Current = nullptr;
        if (first) RunFrom(TEvent{}, first, false);
      }
      break;
    default:
      break;
  }
}

// --- TMenuBar ----------------------------------------------------------------

TMenuBar::TMenuBar(const TRect& bounds, std::vector<TMenuItem> items)
    : TMenuView(bounds, std::make_shared<TMenu>()) {
  Menu->Items = std::move(items);
  GrowMode = gfGrowHiX;
  Options |= ofPreProcess;
  UpdateMenu(*Menu);
}

void TMenuBar::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, U' ', MapColor(apMenuNormal), Size.x);
  // The layout must stay the same as in GetItemRect. With a text of 4 columns the first title
  // covers columns 1 to 6, its text starts at 2, and the next title begins at 7.
  int x = 1;
  for (const auto& item : Menu->Items) {
    if (item.IsSeparator()) continue;
    const int w = TitleWidth(item);
    // A title that does not fit whole is left out, and GetItemRect gives it an empty rectangle, so
    // it cannot be hit with the mouse.
    if (x + w <= Size.x) {
      TAttrPair c = ItemColor(item, &item == Current);
      b.MoveChar(x, U' ', c.Lo, w);
      b.MoveCStr(x + 1, item.Name, c);
    }
    x += w;
  }
  WriteLine(0, 0, Size.x, 1, b);
}

TRect TMenuBar::GetItemRect(const TMenuItem& target) {
  int x = 1;
  for (const auto& item : Menu->Items) {
    if (item.IsSeparator()) continue;
    const int w = TitleWidth(item);
    // Items are recognised by address: target must be the element of Menu->Items itself, as a copy
    // would not be found.
    if (&item == &target) return x + w <= Size.x ? TRect(x, 0, x + w, 1) : TRect();
    x += w;
  }
  return {};
}

// --- TMenuBox ----------------------------------------------------------------

TMenuBox::TMenuBox(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent)
    : TMenuView(bounds, std::move(menu), parent) {
  // Frame and margins take six columns; key text sits two blanks after the
  // longest name, a submenu's arrow three.
  int w = 10;
  for (const auto& item : Menu->Items) {
    if (item.IsSeparator()) continue;
    // A name of 4 columns with a key text of 5 needs 4 + 6 + 5 + 2 = 17.
    int l = CStrLen(item.Name) + 6;
    if (item.SubMenu)
      l += 3;
    else if (!item.Param.empty())
      l += static_cast<int>(item.Param.size()) + 2;
    w = std::max(w, l);
  }
  const int h = static_cast<int>(Menu->Items.size()) + 2;
  TRect r = bounds;
  // Fits to the right of the wanted corner, or else is pushed back against the limit: at column 70
  // with limit 80 and width 17, the box spans 63 to 80. Rows work the same way.
  if (r.a.x + w <= r.b.x)
    r.b.x = r.a.x + w;
  else
    r.a.x = r.b.x - w;
  if (r.a.y + h <= r.b.y)
    r.b.y = r.a.y + h;
  else
    r.a.y = r.b.y - h;
  // A box larger than the limit starts at 0 and is cut to the space there is.
  r.a.x = std::max(r.a.x, 0);
  r.a.y = std::max(r.a.y, 0);
  SetBounds(r);
  State |= sfShadow;
  UpdateMenu(*Menu);
}

void TMenuBox::Draw() {
  const TAttrPair normal{MapColor(apMenuNormal), MapColor(apMenuShortcut)};
  TDrawBuffer b;
  int y = 0;
  // Draws one full row and moves y on. The outermost column on each side stays blank, with the
  // frame one column in.
  auto frameRow = [&](char32_t left, char32_t fill, char32_t right) {
    b.MoveChar(0, U' ', normal.Lo, Size.x);
    b.PutChar(1, left);
    b.MoveChar(2, fill, normal.Lo, Size.x - 4);
    b.PutChar(Size.x - 2, right);
    WriteLine(0, y++, Size.x, 1, b);
  };
  frameRow(U'\u250C', U'\u2500', U'\u2510');
  for (const auto& item : Menu->Items) {
    if (item.IsSeparator()) {
      frameRow(U'\u251C', U'\u2500', U'\u2524');
      continue;
    }
    const TAttrPair c = ItemColor(item, &item == Current);
    b.MoveChar(0, U' ', normal.Lo, Size.x);
    b.PutChar(1, U'\u2502');
    b.PutChar(Size.x - 2, U'\u2502');
    b.MoveChar(2, U' ', c.Lo, Size.x - 4);
    b.MoveCStr(3, item.Name, c, Size.x - 6);
    // The key text ends in the column where the arrow would stand. At width 17 a text of 5 covers
    // columns 9 to 13, two blanks after a name of 4 that starts at 3.
    if (item.SubMenu)
      b.PutChar(Size.x - 4, U'\u25BA');
    else if (!item.Param.empty())
      b.MoveStr(Size.x - 3 - static_cast<int>(item.Param.size()), item.Param, c.Lo);
    WriteLine(0, y++, Size.x, 1, b);
  }
  frameRow(U'\u2514', U'\u2500', U'\u2518');
}

TRect TMenuBox::GetItemRect(const TMenuItem& target) {
  // Row 0 is the frame. Separators take a row here, unlike in the bar, so they are counted to
  // match Draw.
  int y = 1;
  for (const auto& item : Menu->Items) {
    if (&item == &target) return TRect(2, y, Size.x - 2, y + 1);
    ++y;
  }
  return {};
}

}  // namespace ui
