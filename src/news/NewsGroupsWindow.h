#pragma once
#include <string>

#include "news/SessionState.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/ListBox.h"

// The news-groups window: the list of subscribed groups with the buttons
// that work on them. It is the main window of a session and exists exactly
// while connected.
namespace news {

// The subscribed groups, shown straight from the stored state's Groups:
// item i is the name of group i. The list belongs to the stored state, not
// to the box, so whoever changes the groups sets the range again.
class TGroupListBox : public ui::TListBox {
 public:
  TGroupListBox(TNewsState& state, const ui::TRect& Bounds, int NumCols, ui::TScrollBar* ScrollBar);
  std::string GetText(int Item, int MaxLen) override;

 private:
  TNewsState& State;
};

// Choosing a group in the list (double click or Space) works like the
// Select button: it opens the group's article list (cmArticleList).
class TNewsGroupsWindow : public ui::TDialog {
 public:
  TNewsGroupsWindow(TNewsState& state, const ui::TRect& Bounds, std::string Title);
  ~TNewsGroupsWindow() override;
  void HandleEvent(ui::TEvent& Event) override;

 private:
  TNewsState& State;
};

// Command cmNewsGroups (posted by a successful connect): makes the window
// over the stored groups and puts it on the desktop, the list focused, as
// state.NewsGroupsWindow and NewsGroupsList. Also registers
// DestroyNewsGroupsWindow as the news-groups step of a disconnect. When
// the window is already open it is only brought forward.
void OpenNewsGroupsWindow(TNewsState& state);
// Removes the window from the desktop if it is open.
void DestroyNewsGroupsWindow(TNewsState& state);

}  // namespace news
