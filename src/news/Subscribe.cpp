#include "news/Subscribe.h"

#include <memory>
#include <string>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "news/NewsGroupsWindow.h"
#include "ui/collection/Collection.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/StaticText.h"

namespace news {

namespace {

// The news-groups window shows the stored groups directly; after a change
// its list takes the new number of groups.
void ShowNewGroupCount(TNewsState& state, bool TakeFocus) {
  TGroupListBox* List = state.NewsGroupsList;
  if (!List || !state.Stored.Groups) return;
  List->SetRange(state.Stored.Groups->Count());
  List->DrawView();
  if (TakeFocus) List->Select();
}

// Puts Mark in place of the first character of the server list's item.
void SetServerMark(ui::TListBox& ServerList, int Item, char Mark) {
  std::string* Text = nullptr;
  if (ui::TCollection* List = ServerList.List()) {
    if (Item < List->Count())
      if (auto* Line = dynamic_cast<ui::TStringItem*>(List->At(Item))) Text = &Line->Text;
  } else if (Item < static_cast<int>(ServerList.Items().size())) {
    Text = &ServerList.Items()[static_cast<size_t>(Item)];
  }
  if (Text && !Text->empty()) (*Text)[0] = Mark;
}

// The group store is written at each change, so that a crash loses at most
// the marks of the list still open.
void SaveGroups(TNewsState& state) {
  config::TStoreStatus Saved = config::SaveGroupStore(state.Stored);
  if (!Saved.Ok()) ui::MessageBox(Saved.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace

void SubscribeByName(TNewsState& state) {
  ui::TProgram* App = ui::TProgram::Application;
  config::TGroupCollection* Groups = state.Stored.Groups.get();
  if (!App || !App->Desktop || !Groups) return;

  auto Dialog = std::make_unique<ui::TDialog>(ui::TRect(15, 2, 65, 10), "Subscribe");
  Dialog->Insert(std::make_unique<ui::TButton>(ui::TRect(8, 5, 18, 7), "~O~k", ui::cmOK, ui::bfDefault));
  Dialog->Insert(
      std::make_unique<ui::TButton>(ui::TRect(28, 5, 40, 7), "~C~ancel", ui::cmCancel, ui::bfNormal));
  Dialog->Insert(std::make_unique<ui::TStaticText>(ui::TRect(2, 2, 14, 3), "Group Name"));
  auto* Input = Dialog->Insert(std::make_unique<ui::TInputLine>(ui::TRect(4, 3, 45, 4), MaxGroupNameLength));

  const uint16_t Ended = App->Desktop->ExecView(Dialog.get());
  if (Ended != ui::cmOK || Input->Data.empty()) return;

  // A name already there is refused by the collection; that is all the
  // user sees of it.
  const int Before = Groups->Count();
  Groups->Insert(std::make_unique<config::TGroupRec>(Input->Data));
  ui::TView::EnableCommands(config::GroupCommands);
  ShowNewGroupCount(state, true);
  if (Groups->Count() != Before) SaveGroups(state);
}

void Unsubscribe(TNewsState& state) {
  config::TGroupCollection* Groups = state.Stored.Groups.get();
  if (!state.NewsGroupsList || !Groups) return;
  const int Item = state.NewsGroupsList->Focused;
  const bool Removed = Item >= 0 && Item < Groups->Count();
  if (Removed) Groups->AtFree(Item);
  ShowNewGroupCount(state, true);
  if (Groups->Count() == 0) ui::TView::DisableCommands(config::GroupCommands);
  if (Removed) SaveGroups(state);
}

void SubscribeFromList(TNewsState& state, ui::TListBox* ServerList) {
  config::TGroupCollection* Groups = state.Stored.Groups.get();
  if (!ServerList || !Groups || ServerList->Range <= 0) return;
  const int Item = ServerList->Focused;
  // The mark, then at most MaxGroupNameLength characters of the name.
  const std::string Text = ServerList->GetText(Item, 1 + MaxGroupNameLength);
  if (Text.size() < 2) return;
  const std::string Name = Text.substr(1);

  if (Groups->Find(Name)) {
    ui::MessageBox("You are already subscribed to this group", ui::mfError | ui::mfOKButton);
    return;
  }
  Groups->Insert(std::make_unique<config::TGroupRec>(Name));
  ShowNewGroupCount(state, false);
  SaveGroups(state);

  SetServerMark(*ServerList, Item, '+');
  ServerList->DrawView();
  ServerList->Select();
}

}  // namespace news
