#include "news/NewsGroupsWindow.h"

#include <memory>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "news/GroupCache.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ScrollBar.h"

namespace news {

TGroupListBox::TGroupListBox(TNewsState& state, const ui::TRect& Bounds, int NumCols,
                             ui::TScrollBar* ScrollBar)
    : ui::TListBox(Bounds, NumCols, ScrollBar), State(state) {
  SetRange(State.Stored.Groups ? State.Stored.Groups->Count() : 0);
}

std::string TGroupListBox::GetText(int Item, int MaxLen) {
  const auto& Groups = State.Stored.Groups;
  if (!Groups || Item < 0 || Item >= Groups->Count()) return {};
  std::string Name = Groups->Group(Item)->Name;
  if (MaxLen >= 0 && static_cast<int>(Name.size()) > MaxLen) Name.resize(static_cast<size_t>(MaxLen));
  return Name;
}

TNewsGroupsWindow::TNewsGroupsWindow(TNewsState& state, const ui::TRect& Bounds, std::string Title)
    : ui::TDialog(Bounds, std::move(Title)), State(state) {}

TNewsGroupsWindow::~TNewsGroupsWindow() {
  // However the window goes (a disconnect, or the application closing
  // down), nobody may reach it through the state's pointers after.
  if (State.NewsGroupsWindow == this) {
    State.NewsGroupsWindow = nullptr;
    State.NewsGroupsList = nullptr;
  }
}

void TNewsGroupsWindow::HandleEvent(ui::TEvent& Event) {
  // The base class goes first; the test below then looks at Event as that call left it.
  ui::TDialog::HandleEvent(Event);
  if (Event.What == ui::evBroadcast && Event.Message.Command == ui::cmListItemSelected &&
      CommandEnabled(config::cmArticleList)) {
    // Through the pending slot, as the Select button sends it.
    if (auto* App = ui::TProgram::Application; App && App->Desktop)
      App->Desktop->PutEvent(ui::TEvent::Command(config::cmArticleList));
  }
}

void OpenNewsGroupsWindow(TNewsState& state) {
  ui::TProgram* App = ui::TProgram::Application;
  if (!App || !App->Desktop) return;
  SetDisconnectCloser(state, TDisconnectStep::NewsGroups, [&state] { DestroyNewsGroupsWindow(state); });
  if (TNewsGroupsWindow* Open = state.NewsGroupsWindow) {
    // Opened offline, it lists the server's groups once connected.
    if (state.Session.Connected && Open->Title == OfflineTitle) {
      Open->Title = "News Groups";
      Open->DrawView();
    }
    Open->Select();
    return;
  }

  auto Window = std::make_unique<TNewsGroupsWindow>(state, ui::TRect(5, 2, 73, 19), "News Groups");
  Window->HelpCtx = config::hcNewsGroups;
  // It may be moved but not closed: it lives as long as the session.
  Window->Flags &= static_cast<uint8_t>(~ui::wfClose);
  Window->Insert(std::make_unique<ui::TButton>(ui::TRect(50, 3, 65, 5), "S~e~lect", config::cmArticleList,
                                               ui::bfDefault));
  Window->Insert(std::make_unique<ui::TButton>(ui::TRect(50, 6, 65, 8), "~U~nSubscribe",
                                               config::cmUnsubscribe, ui::bfNormal));
  Window->Insert(std::make_unique<ui::TButton>(ui::TRect(50, 9, 65, 11), "~S~ubscribe", config::cmSubscribe,
                                               ui::bfNormal));
  Window->Insert(std::make_unique<ui::TButton>(ui::TRect(50, 12, 65, 14), "S~c~anGroups",
                                               config::cmScanGroups, ui::bfNormal));
  auto* Bar = Window->Insert(std::make_unique<ui::TScrollBar>(ui::TRect(46, 1, 47, 16)));
  TGroupListBox* List =
      Window->Insert(std::make_unique<TGroupListBox>(state, ui::TRect(3, 1, 46, 16), 1, Bar));

  state.NewsGroupsWindow = App->Desktop->Insert(std::move(Window));
  state.NewsGroupsList = List;
}

void DestroyNewsGroupsWindow(TNewsState& state) {
  if (!state.NewsGroupsWindow) return;
  TNewsGroupsWindow* Window = state.NewsGroupsWindow;
  state.NewsGroupsWindow = nullptr;
  state.NewsGroupsList = nullptr;
  if (Window->Owner) Window->Owner->Destroy(Window);
}

}  // namespace news
