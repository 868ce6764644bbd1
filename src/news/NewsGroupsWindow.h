#pragma once
#include <string>

#include "ui/widgets/Dialog.h"
#include "ui/widgets/ListBox.h"

// The news-groups window: the list of subscribed groups with the buttons
// that work on them. It is the main window of a session and exists exactly
// while connected.
namespace news {

// The subscribed groups, shown straight from config::Groups: item i is
// the name of group i. The list belongs to the stored state, not to the
// box, so whoever changes config::Groups sets the range again.
class TGroupListBox : public ui::TListBox {
 public:
  TGroupListBox(const ui::TRect& Bounds, int NumCols, ui::TScrollBar* ScrollBar);
  std::string GetText(int Item, int MaxLen) override;
};

// Choosing a group in the list (double click or Space) works like the
// Select button: it opens the group's article list (cmArticleList).
class TNewsGroupsWindow : public ui::TDialog {
 public:
  TNewsGroupsWindow(const ui::TRect& Bounds, std::string Title);
  ~TNewsGroupsWindow() override;
  void HandleEvent(ui::TEvent& Event) override;
};

// The one window and its list, null while the window does not exist. The
// focused item of NewsGroupsList is the group that unsubscribe, catch-up
// and the article list work on.
extern TNewsGroupsWindow* NewsGroupsWindow;
extern TGroupListBox* NewsGroupsList;

// Command cmNewsGroups (posted by a successful connect): makes the window
// over config::Groups and puts it on the desktop, the list focused. Also
// registers DestroyNewsGroupsWindow as the news-groups step of a
// disconnect. When the window is already open it is only brought forward.
void OpenNewsGroupsWindow();
// Removes the window from the desktop if it is open.
void DestroyNewsGroupsWindow();

}  // namespace news
