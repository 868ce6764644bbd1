#include "news/ServerGroups.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "news/NewsGroupsWindow.h"
#include "news/ReplyText.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"
#include "sys/AtomicFile.h"
#include "sys/MemoryBudget.h"
#include "ui/core/Desktop.h"
#include "ui/core/Palette.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/StaticText.h"

namespace news {

namespace {

using ui::TRect;

// The list keeps twice the usual room free while it grows, so that the
// window still fits once the last group is in.
constexpr size_t ListLowMemoryThreshold = 2 * sys::LowMemoryReserve;
// A string of the list holds at most this much: the mark and the name.
constexpr size_t MaxItemLength = 255;
// The wait box's count is painted at most this often, the clock looked at
// every so many lines; the value itself follows every line.
constexpr auto CountPaintInterval = std::chrono::milliseconds(100);
constexpr int CountClockLines = 32;

const ui::TCommandSet ListOpenedDisables{config::cmSubscribe, config::cmListAll, config::cmScanGroups,
                                         config::cmCatchUp};
const ui::TCommandSet ListClosedEnables{config::cmSubscribe, config::cmListAll, config::cmCatchUp};

void RealPause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string_view NameOf(std::string_view item) { return item.empty() ? item : item.substr(1); }

// The number of groups read so far, in the wait box right after its text.
class TLineCount : public ui::TView {
 public:
  TLineCount(const TRect& bounds, TLineCount** self) : TView(bounds), Self(self) {}
  ~TLineCount() override {
    if (*Self == this) *Self = nullptr;
  }
  void Draw() override {
    std::string text = std::to_string(Count);
    if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
    // Colour 1 of a view without a palette is its owner's, the box's.
    WriteStr(0, 0, text, 1);
  }

  int Count = 0;

 private:
  TLineCount** Self;
};

// Shows the count of LIST lines in the wait box, when one is up, and keeps
// the screen alive while the list arrives.
class TListProgress {
 public:
  TListProgress() {
    if (config::ShownWaitBox())
      View = config::ShownWaitBox()->Insert(std::make_unique<TLineCount>(TRect(36, 3, 44, 4), &View));
  }
  ~TListProgress() {
    if (View && View->Owner) View->Owner->Destroy(View);
  }

  // The application's idle work, between any two lines.
  void Idle() {
    if (ui::TProgram::Application) ui::TProgram::Application->Idle();
  }
  void Count(int count) {
    ui::TProgram* app = ui::TProgram::Application;
    if (!app || !View) return;
    View->Count = count;
    View->DrawView();
    if (count % CountClockLines != 1) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - LastPaint >= CountPaintInterval) {
      LastPaint = now;
      app->UpdateScreen();
    }
  }

 private:
  TLineCount* View = nullptr;
  std::chrono::steady_clock::time_point LastPaint{};
};

// The status line's notice that the list was saved, over the items.
class TStatusNotice : public ui::TView {
 public:
  TStatusNotice(const TRect& bounds, std::string text, uint8_t attr)
      : TView(bounds), Text(std::move(text)), Attr(attr) {}
  void Draw() override {
    ui::TDrawBuffer b;
    b.MoveStr(0, Text, Attr, Size.x);
    WriteLine(0, 0, Size.x, 1, b);
  }

 private:
  std::string Text;
  uint8_t Attr;
};

void ShowSavedNotice(TNewsState& state) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!app || !app->StatusLine) return;
  const TRect line = app->StatusLine->GetBounds();
  std::string text = std::string("List of groups save in file \"") + GroupListFileName + "\"";
  text.append(29, ' ');
  TRect bounds(line.a.x + 1, line.a.y, std::min(line.a.x + 1 + static_cast<int>(text.size()), line.b.x),
               line.b.y);
  // The status line's third colour, that of its key letters.
  const uint8_t attr = app->StatusLine->MapColor(ui::apMenuShortcut);
  ui::TView* notice = app->Insert(std::make_unique<TStatusNotice>(bounds, std::move(text), attr));
  app->UpdateScreen();
  app->Tone(500, 300);
  (state.NoticePause ? state.NoticePause : RealPause)(300 + 1000);
  app->Destroy(notice);
  app->StatusLine->DrawView();
  app->UpdateScreen();
}

}  // namespace

int TServerGroupList::Compare(const ui::TKey& key1, const ui::TKey& key2) const {
  return ui::CompareBytes(NameOf(ui::KeyText(key1)), NameOf(ui::KeyText(key2)));
}

void TServerGroupList::InsertAll(std::vector<std::unique_ptr<ui::TStringItem>> items) {
  if (!Empty()) {
    for (auto& item : items) Insert(std::move(item));
    return;
  }
  // In name order, and of equal names the one read first first: appending
  // them then, less each repeat of the name before, is what inserting them
  // one by one would have made.
  const auto before = [](const std::unique_ptr<ui::TStringItem>& a,
                         const std::unique_ptr<ui::TStringItem>& b) {
    return ui::CompareBytes(NameOf(a->Text), NameOf(b->Text)) < 0;
  };
  // Servers often send their list in order already.
  if (!std::is_sorted(items.begin(), items.end(), before)) {
    // The sort works on the names themselves, not through the items.
    struct TKeyed {
      std::string_view Name;
      size_t Read;
    };
    std::vector<TKeyed> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) keys.push_back({NameOf(items[i]->Text), i});
    std::sort(keys.begin(), keys.end(), [](const TKeyed& a, const TKeyed& b) {
      const int c = ui::CompareBytes(a.Name, b.Name);
      return c < 0 || (c == 0 && a.Read < b.Read);
    });
    std::vector<std::unique_ptr<ui::TStringItem>> sorted;
    sorted.reserve(items.size());
    for (const TKeyed& k : keys) sorted.push_back(std::move(items[k.Read]));
    items = std::move(sorted);
  }
  for (auto& item : items) {
    if (!Duplicates && !Empty() && NameOf(Text(Count() - 1)) == NameOf(item->Text)) continue;
    AtInsert(Count(), std::move(item));
  }
}

void TServerListBox::SelectItem(int item) {
  if (item < 0 || item >= Range) return;
  ui::TListBox::SelectItem(item);
}

void TServerListBox::FocusPosition(int item) {
  if (item < Range) {
    FocusItem(std::max(0, item));
    return;
  }
  // The scroll bar cannot stand past the last item, so the view goes there
  // first and the focus one further.
  if (Range > 0) FocusItem(Range - 1);
  Focused = Range;
  DrawView();
}

TServerGroupsDialog::TServerGroupsDialog(TNewsState& state)
    : ui::TDialog(TRect(0, 0, 80, 23), "Server Groups"), State(state) {
  StartAtLine = Insert(std::make_unique<ui::TInputLine>(TRect(11, 20, 30, 21), 64));
  Insert(std::make_unique<ui::TLabel>(TRect(1, 20, 10, 21), "Start At", StartAtLine));
  Insert(std::make_unique<ui::TStaticText>(TRect(1, 21, 29, 22), " + denotes subscribed group"));
  Insert(std::make_unique<ui::TButton>(TRect(32, 20, 45, 22), "Subscribe", config::cmListSubscribe,
                                       ui::bfDefault));
  Insert(std::make_unique<ui::TButton>(TRect(47, 20, 60, 22), "Save List", config::cmSaveList, ui::bfNormal));
  Insert(std::make_unique<ui::TButton>(TRect(62, 20, 75, 22), "Done", config::cmDone, ui::bfNormal));
  auto* bar = Insert(std::make_unique<ui::TScrollBar>(TRect(1, 18, 78, 19)));
  ListBox = Insert(std::make_unique<TServerListBox>(TRect(1, 1, 78, 18), 2, bar));
  HelpCtx = config::hcServerList;
  RefreshStartAtLine();
}

TServerGroupsDialog::~TServerGroupsDialog() {
  ListBox->NewList(std::unique_ptr<ui::TCollection>());
  Restore();
}

void TServerGroupsDialog::Restore() {
  if (Restored) return;
  Restored = true;
  ui::TView::DisableCommand(config::cmSubscribeFromList);
  ui::TView::EnableCommands(ListClosedEnables);
  if (State.Stored.Groups && State.Stored.Groups->Count() > 0)
    ui::TView::EnableCommands(config::GroupCommands);
  if (State.NewsGroupsWindow) State.NewsGroupsWindow->SetState(ui::sfDisabled, false);
  if (State.ServerGroupsWindow == this) {
    State.ServerGroupsWindow = nullptr;
    State.ServerListBox = nullptr;
  }
  State.Session.ServerListOpen = false;
}

void TServerGroupsDialog::HandleEvent(ui::TEvent& event) {
  switch (event.What) {
    case ui::evCommand:
      switch (event.Message.Command) {
        case ui::cmClose:
          PutEvent(ui::TEvent::Command(config::cmDone));
          ClearEvent(event);
          break;
        case config::cmListSubscribe:
          PutEvent(ui::TEvent::Command(config::cmSubscribeFromList));
          ClearEvent(event);
          break;
        case ui::cmCancel:
          StartAt.assign(1, ' ');
          break;
        default:
          break;
      }
      break;
    case ui::evBroadcast:
      if (event.Message.Command == ui::cmListItemSelected && event.Message.InfoPtr == ListBox) {
        PutEvent(ui::TEvent::Command(config::cmListSubscribe));
        ClearEvent(event);
      }
      break;
    case ui::evKeyDown: {
      const unsigned char typed = event.KeyDown.CharCode();
      if (typed >= 33 && typed <= 127) {
        JumpTo(static_cast<char>(typed));
        ClearEvent(event);
      }
      break;
    }
    default:
      break;
  }
  ui::TDialog::HandleEvent(event);
  RefreshStartAtLine();
}

void TServerGroupsDialog::JumpTo(char typed) {
  if (static_cast<int>(StartAt.size()) < MaxStartAtLength) StartAt += typed;
  auto* list = dynamic_cast<TServerGroupList*>(ListBox->List());
  if (list) {
    int index = 0;
    list->Search(ui::TKey(std::string_view(StartAt)), index);
    ListBox->FocusPosition(index);
  }
  ListBox->Select();
}

void TServerGroupsDialog::RefreshStartAtLine() {
  const int length = static_cast<int>(StartAt.size());
  // The line shows its text between two arrow columns.
  int first = length - std::max(0, StartAtLine->Size.x - 2);
  if (first < 0 || first > length) first = 0;
  if (StartAtLine->Data == StartAt && StartAtLine->CurPos == length && StartAtLine->FirstPos == first &&
      !StartAtLine->HasSelection())
    return;
  StartAtLine->Data = StartAt;
  StartAtLine->CurPos = length;
  StartAtLine->SelStart = StartAtLine->SelEnd = 0;
  StartAtLine->FirstPos = first;
  StartAtLine->DrawView();
}

void ListAllGroups(TNewsState& state) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!app || !app->Desktop || !state.Session.Connected) return;
  if (state.ServerGroupsWindow) {
    state.ServerGroupsWindow->Select();
    return;
  }
  sys::TLowMemoryThreshold threshold(std::max(sys::LowMemoryThreshold(), ListLowMemoryThreshold));
  config::ShowWaitBox("Requesting list from server...");
  ui::TView::DisableCommands(ListOpenedDisables);
  ui::TView::EnableCommand(config::cmSubscribeFromList);
  // Until it is on the desktop the window is ours; should it go before
  // (a refused list, a halt), its destructor undoes the steps above.
  auto window = std::make_unique<TServerGroupsDialog>(state);
  if (state.NewsGroupsWindow) state.NewsGroupsWindow->SetState(ui::sfDisabled, true);

  // A server that wants a login first gets it, and the LIST again.
  nntp::TNntpConnection& conn = *state.Session.Conn;
  nntp::TRequest request;
  request.Line = "LIST";
  request.Expect = nntp::reply::ListFollows;
  request.MultiLine = true;
  request.LeaveBlock = true;
  const nntp::TReply reply = conn.Command(request);
  if (reply.Outcome == nntp::TOutcome::Refused) {
    config::CloseWaitBox();
    ui::MessageBox("Server refused the group list: " + reply.Status, ui::mfError | ui::mfOKButton);
    return;
  }

  std::vector<std::unique_ptr<ui::TStringItem>> items;
  int count = 0;
  bool cutOff = false;
  // A status line given up on means nothing more is coming either.
  nntp::TOutcome outcome = reply.Outcome;
  if (reply.Done()) {
    // The count shows from the first line on.
    std::optional<TListProgress> progress;
    const nntp::TReadOptions options;
    nntp::TBlockReader block(conn, options);
    std::string_view piece;
    bool cut = false;
    std::string line;
    while (block.Next(piece, cut)) {
      if (!progress) progress.emplace();
      progress->Idle();
      // A name is at the start of a line; the rest of a long one is none.
      if (!block.LineStart()) continue;
      line.assign(piece);
      TrimLeading(line);
      if (line.empty()) continue;
      const size_t blank = line.find(' ');
      if (blank != std::string::npos) line.resize(blank);
      ++count;
      progress->Count(count);
      if (cutOff) continue;
      const bool subscribed = state.Stored.Groups && state.Stored.Groups->Find(line);
      std::string text = (subscribed ? "+" : " ") + line;
      if (text.size() > MaxItemLength) text.resize(MaxItemLength);
      items.push_back(std::make_unique<ui::TStringItem>(std::move(text)));
      if (sys::MemoryLow()) {
        ui::MessageBox("Out of Memory!   Group list will not be complete.", ui::mfError | ui::mfOKButton,
                       config::hcAnswerFirst);
        cutOff = true;
      }
    }
    outcome = block.Outcome();
  }
  // The user has been told that the server hung up, and the session ends
  // next; a window for it would go again at once.
  if (outcome == nntp::TOutcome::Closed) {
    config::CloseWaitBox();
    return;
  }

  auto list = std::make_unique<TServerGroupList>();
  list->InsertAll(std::move(items));
  TServerListBox* box = window->ListBox;
  box->NewList(std::move(list));
  config::CloseWaitBox();
  state.ServerGroupsWindow = app->Desktop->Insert(std::move(window));
  state.ServerListBox = box;
  state.Session.ServerListOpen = true;
  SetDisconnectCloser(state, TDisconnectStep::ServerList, [&state] { CloseServerGroupsWindow(state); });
}

std::string GroupListFileText(const config::TGroupCollection& subscribed, const TServerGroupList& list) {
  std::string text = "--- Subscribed Groups ---\r\n\r\n";
  for (int i = 0; i < subscribed.Count(); ++i) text += subscribed.Group(i)->Name + "\r\n";
  text += "\r\n\r\n--- Unsubscribed Groups ---\r\n\r\n";
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& item = list.Text(i);
    if (!item.empty() && item[0] == ' ') text += item + "\r\n";
  }
  return text;
}

void SaveGroupList(TNewsState& state) {
  if (!state.ServerListBox || !state.Stored.Groups) return;
  auto* list = dynamic_cast<TServerGroupList*>(state.ServerListBox->List());
  if (!list) return;
  const sys::TFileStatus written =
      sys::WriteFileAtomic(GroupListFileName, GroupListFileText(*state.Stored.Groups, *list));
  if (!written.Ok()) {
    ui::MessageBox(config::WriteFailureText(GroupListFileName, written.Reason), ui::mfError | ui::mfOKButton);
    return;
  }
  ShowSavedNotice(state);
}

void CloseServerGroupsWindow(TNewsState& state) {
  if (!state.ServerGroupsWindow) return;
  TServerGroupsDialog* window = state.ServerGroupsWindow;
  // Before it leaves: the news-groups window, enabled again, then takes
  // the focus.
  window->Restore();
  if (window->Owner) window->Owner->Destroy(window);
}

void SetNoticePause(TNewsState& state, TNoticePause pause) { state.NoticePause = pause; }

}  // namespace news
