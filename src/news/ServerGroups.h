#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/GroupRec.h"
#include "news/SessionState.h"
#include "ui/collection/Collection.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/ListBox.h"

namespace ui {
class TInputLine;
}

// The server's whole group list (command cmListAll) in the "Server Groups"
// window: jumping through it by typed letters, subscribing from it and
// saving it to NEWSGRP.LST. The window exists only while connected.
namespace news {

inline constexpr const char* GroupListFileName = "NEWSGRP.LST";
// The longest "Start At" text, its leading blank included.
inline constexpr int MaxStartAtLength = 30;

// The server's groups, each item a one-character mark ("+" when the group is
// subscribed, a blank otherwise) followed by the name. Ordered by the
// names alone, byte by byte; a name sorts before every longer name that
// begins with it. A name is held once.
class TServerGroupList : public ui::TStringCollection {
 public:
  TServerGroupList() : ui::TStringCollection(800, 300) {}

  // Orders by the text after the mark; -1, 0 or 1.
  int Compare(const ui::TKey& key1, const ui::TKey& key2) const override;

  // The same as inserting the items one by one in the given order (an item
  // whose name is already held is dropped), without moving the held items
  // once per insert: a list of many thousand names arrives in any order.
  void InsertAll(std::vector<std::unique_ptr<ui::TStringItem>> items);
};

// The list box of the window: two columns of mark and name. Choosing an
// item (Space, a double click) when no item is focused, as after "Start
// At" text that sorts after every name, chooses nothing.
class TServerListBox : public ui::TListBox {
 public:
  using ui::TListBox::TListBox;
  void SelectItem(int item) override;
  // Focuses item; Range (one past the last) focuses no item and shows the
  // end of the list.
  void FocusPosition(int item);
};

// The window. Typed characters (codes 33..127) go to StartAt, not to the
// input line that shows it, and move the list's focus to the first name
// that does not sort before them; Esc clears them. Subscribe, Space and a
// double click subscribe the focused group (cmSubscribeFromList); the close
// box works as Done (cmDone). Its destructor frees the list and puts the
// command sets and the news-groups window back as they were before the
// list was fetched.
class TServerGroupsDialog : public ui::TDialog {
 public:
  explicit TServerGroupsDialog(TNewsState& state);
  ~TServerGroupsDialog() override;
  void HandleEvent(ui::TEvent& event) override;
  // Puts the command sets and the news-groups window back as they were,
  // once; the destructor does it too. Run before the window leaves the
  // desktop, it lets the news-groups window take the focus.
  void Restore();

  // " " followed by what the user typed.
  std::string StartAt = " ";
  ui::TInputLine* StartAtLine = nullptr;
  TServerListBox* ListBox = nullptr;

 private:
  void RefreshStartAtLine();
  void JumpTo(char typed);
  TNewsState& State;
  bool Restored = false;
};

// Command cmListAll: sends LIST and reads the reply into a new
// TServerGroupList, with the running count of groups in the wait box, then
// opens the window on the desktop as state.ServerGroupsWindow (its list
// box state.ServerListBox). A refused LIST (4xx or 5xx) is shown and
// opens nothing. When memory runs low on the way the user is told once and
// the rest of the reply is read and dropped. Registers
// CloseServerGroupsWindow as the server-list step of a disconnect.
void ListAllGroups(TNewsState& state);

// Command cmSaveList: writes NEWSGRP.LST (CR LF lines) with the subscribed
// groups first, then every listed group not subscribed; an old file is
// replaced only once the new one is whole. The status line says where it
// went; a failure is shown in an error box instead.
void SaveGroupList(TNewsState& state);

// The bytes SaveGroupList writes.
std::string GroupListFileText(const config::TGroupCollection& subscribed, const TServerGroupList& list);

// Destroys the window if it is open (command cmDone, the disconnect).
void CloseServerGroupsWindow(TNewsState& state);

// Test seam: the pause that keeps the status-line notice of SaveGroupList
// on the screen. Null restores the real wait.
using TNoticePause = void (*)(int milliseconds);
void SetNoticePause(TNewsState& state, TNoticePause pause);

}  // namespace news
