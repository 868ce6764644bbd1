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

// The news-groups window shows config::Groups directly; after a change its
// list takes the new number of groups.
void ShowNewGroupCount(bool TakeFocus) {
  if (!NewsGroupsList || !config::Groups) return;
  NewsGroupsList->SetRange(config::Groups->Count());
  NewsGroupsList->DrawView();
  if (TakeFocus) NewsGroupsList->Select();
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
void SaveGroups() {
  config::TStoreStatus Saved = config::SaveGroupStore();
  if (!Saved.Ok()) ui::MessageBox(Saved.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace

void SubscribeByName() {
  ui::TProgram* App = ui::TProgram::Application;
  if (!App || !App->Desktop || !config::Groups) return;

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
  const int Before = config::Groups->Count();
  config::Groups->Insert(std::make_unique<config::TGroupRec>(Input->Data));
  ui::TView::EnableCommands(config::GroupCommands);
  ShowNewGroupCount(true);
  if (config::Groups->Count() != Before) SaveGroups();
}

void Unsubscribe() {
  if (!NewsGroupsList || !config::Groups) return;
  const int Item = NewsGroupsList->Focused;
  const bool Removed = Item >= 0 && Item < config::Groups->Count();
  if (Removed) config::Groups->AtFree(Item);
  ShowNewGroupCount(true);
  if (config::Groups->Count() == 0) ui::TView::DisableCommands(config::GroupCommands);
  if (Removed) SaveGroups();
}

void SubscribeFromList(ui::TListBox* ServerList) {
  if (!ServerList || !config::Groups || ServerList->Range <= 0) return;
  const int Item = ServerList->Focused;
  // The mark, then at most MaxGroupNameLength characters of the name.
  const std::string Text = ServerList->GetText(Item, 1 + MaxGroupNameLength);
  if (Text.size() < 2) return;
  const std::string Name = Text.substr(1);

  if (config::Groups->Find(Name)) {
    ui::MessageBox("You are already subscribed to this group", ui::mfError | ui::mfOKButton);
    return;
  }
  config::Groups->Insert(std::make_unique<config::TGroupRec>(Name));
  ShowNewGroupCount(false);
  SaveGroups();

  SetServerMark(*ServerList, Item, '+');
  ServerList->DrawView();
  ServerList->Select();
}

}  // namespace news
