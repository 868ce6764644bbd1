/*
 * Runs the news reader from start to end: it loads the stored settings, builds the windows, turns
 * commands into calls and takes everything down again. An event passes from HandleEvent through
 * the base class to RunCommand, whose table picks a method, and most of those methods hand the
 * shared State(), Stored() or Editing() to a function of the news, compose, edit or config code.
 * Startup and the destructor mirror each other, and their order matters because hooks, the log and
 * the clipboard hold pointers into windows and into the program. A lost session is cleaned up
 * between events, not in the middle of a command.
 */
#include "app/NewsApp.h"

#include <cstdio>

#include "app/MenuTree.h"
#include "compose/CancelArticle.h"
#include "compose/FollowUp.h"
#include "compose/MailArticle.h"
#include "compose/PostArticle.h"
#include "compose/Postponed.h"
#include "config/Commands.h"
#include "config/Settings.h"
#include "config/SetupDefaults.h"
#include "config/SetupDialogs.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "edit/ClipboardCommands.h"
#include "edit/EditorDialogs.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/CatchUp.h"
#include "news/GroupCache.h"
#include "news/NewsGroupsWindow.h"
#include "news/ReadArticle.h"
#include "news/Scoring.h"
#include "news/ServerGroups.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "news/Subscribe.h"
#include "news/ThreadCommands.h"
#include "sys/FileOps.h"
#include "sys/Halt.h"
#include "sys/Shell.h"
#include "ui/core/Desktop.h"
#include "ui/core/Menus.h"
#include "ui/core/StatusLine.h"
#include "ui/editor/EditWindow.h"
#include "ui/editor/Editor.h"
#include "ui/editor/EditorReserve.h"
#include "ui/editor/FileEditor.h"
#include "ui/editor/Terminal.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Calendar.h"
#include "ui/widgets/ClockView.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/HeapView.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/StaticText.h"

namespace app {

using namespace config;
using ui::TRect;

namespace {

// A label drawn in the desktop's own colours whatever its state.
class TBannerLabel : public ui::TLabel {
 public:
  // The null link means the label belongs to no control; it is just text on the desktop.
  TBannerLabel(const TRect& bounds, std::string text) : TLabel(bounds, std::move(text), nullptr) {}
  ui::TPalette GetPalette() const override { return "\x01\x01\x01\x01"; }
};

// The composition is the editor of the article window.
ui::TEditor* CompositionEditor(news::TNewsState& state) {
  // Gives null when no article window is open. The Post, EMail and Paste File commands pass that
  // result on unchecked, so the functions they call have to cope with it.
  news::TArticleWindow* window = state.Reading.CurrentArticleWindow;
  return window ? window->Editor : nullptr;
}

// Pairs a command with a method that takes no arguments and returns nothing, so a routine cannot
// see the event that started it or report a failure through the table.
struct TRoute {
  uint16_t Code;
  void (TNewsApp::*Routine)();
};

}  // namespace

// The run's options are stored before Startup, which reads them: ReadOnlyDirectory already decides
// there whether stale temporaries are removed and the header cache is opened.
TNewsApp::TNewsApp(ui::TScreenDriver& driver, const TRunStart& start) : TProgram(driver) {
  Stored().ServerForThisRun = start.ServerForThisRun;
  Stored().Access.ReadOnlyDirectory = start.ReadOnlyDirectory;
  Startup();
}

void TNewsApp::Startup() {
  // The editors' reserve is taken before anything else.
  ui::TEditorReserve::Shared();
  // Called from here, when the TProgram part is complete, so that virtual calls reach this class's
  // InitMenuBar and InitStatusLine. During the base constructor they would not. Desktop is used
  // right after it.
  InitScreenViews();
  RegisterGroupStreams();
  // Commands start disabled and are given back as their needs are met: connecting once Setup is
  // complete, the group commands once there are groups.
  DisableCommands(StartupDisabled);
  Desktop->Insert(std::make_unique<TBannerLabel>(TRect(15, 20, 65, 21), " Ravlok v1.0"));
  ShowWaitBox("Initializing, Please Wait...");
  // Remembered before any command can change the directory; DosShell returns to it.
  StartDir = sys::CurrentDirectory();
  TStoredState& stored = Stored();
  if (stored.Access.ReadOnlyDirectory)
    ui::MessageBox(ReadOnlyDirectoryMessage(StartDir), ui::mfError | ui::mfOKButton);
  else
    RemoveStaleTemporaries();

  // The outcomes differ in weight: a foreign signature ends the program with the loader's own exit
  // code, while an unreadable file costs a message box and the start goes on.
  TLoadParamsResult loaded = LoadParams(stored);
  if (loaded.Outcome == TLoadParamsResult::ForeignSignature) sys::Halt(loaded.ExitCode, loaded.Message);
  if (loaded.Outcome == TLoadParamsResult::Unreadable)
    ui::MessageBox(loaded.Message, ui::mfError | ui::mfOKButton);
  UseServerForThisRun(stored);
  // Looking up the machine's name is for a Setup that still lacks fields.
  SetupDefaults =
      stored.SetupComplete ? TSetupDefaults{} : EnvironmentSetupDefaults(!sys::NameTaken(ParamFileName));
  // ToggleScreenMode flips the mode rather than setting it, so a second call on this path would
  // undo the first.
  if (stored.Params.ScreenLines.Get() == 1) ToggleScreenMode();
  // Reported in the connection log once it exists.
  std::vector<std::string> settingsProblems = LoadSettings(stored.Settings);
  if (stored.SetupComplete) {
    EnableCommands(ConnectCommands);
  } else {
    // Both dialogs run here, inside the constructor and before the session state is cleared below.
    // Preferences follows whatever the user did in Setup.
    SessionSetupCommand();
    PreferencesCommand();
  }

  // Clearing comes before the dialog function, closer and composition hook are put into the same
  // state; done later, it could wipe them.
  news::ClearSessionState(State());
  Editing() = {};
  TStoreStatus signature = LoadSignature(stored);
  if (!signature.Ok()) ui::MessageBox(signature.Message, ui::mfError | ui::mfOKButton);
  LoadGroupStoreAtStartup();
  // Opened once for the run; a file that cannot be used costs a box, never
  // the start.
  if (!stored.Access.ReadOnlyDirectory) news::OpenHeaderCache(State());
  State().Editors.Dialog = edit::EditorDialogFor(Editing());
  // The closer and the hook below capture the state and not this object, since they may still be
  // called while the base class destroys the remaining windows.
  news::SetDisconnectCloser(State(), news::TDisconnectStep::ArticleWindow,
                            [&state = State()] { news::DestroyArticleWindow(state); });
  // The windows the program's end destroys still keep their composition
  // through it: it holds the state, not the program.
  State().KeepComposition = [&state = State()] { return compose::KeepComposition(state); };
  State().Reading.PostponedBoxes = true;
  // Needs State().Editors with its dialog function set, as the clipboard window is built on it.
  MakeClipWindow();
  // Comes after the clipboard window is made, so the editor commands are off whatever creating an
  // editor did to them.
  DisableCommands(EditorCommands);
  CloseWaitBox();
  // Follows the wait box and precedes the cache notices and the score file, so that the log is
  // attached to its window by the time they run.
  MakeLogWindow(settingsProblems);
  news::ReportCacheNotices(State());
  news::LoadScoreFile(State());
  // The hook holds this object, so the destructor has to remove it.
  net::SetTcpWaitHook([this] { return NetworkWaitTick(); });
  // The command is queued, not called, so connecting begins in the event loop after the
  // constructor has finished.
  if (stored.Params.StartupOptions.Get() == soConnectAtStartup && CommandEnabled(cmConnect))
    PutEvent(ui::TEvent::Command(cmConnect));
}

// A load error is reported but does not end the method: if the store holds groups all the same,
// their commands are enabled. With no store or an empty one they stay as they were.
void TNewsApp::LoadGroupStoreAtStartup() {
  TStoreStatus status = LoadGroups(Stored());
  if (!status.Ok()) ui::MessageBox(status.Message, ui::mfError | ui::mfOKButton);
  if (Stored().Groups && Stored().Groups->Count() > 0) EnableCommands(GroupCommands);
}

void TNewsApp::MakeClipWindow() {
  // ValidView gives null when the window cannot be used. Then ClipWindow stays null and Show
  // Clipboard is disabled, which is why the other users of ClipWindow test it.
  auto clip = ValidView(
      std::make_unique<ui::TEditWindow>(State().Editors, TRect(5, 5, 75, 20), "", 3, "ClipBoard", true));
  if (!clip) {
    DisableCommand(cmShowClipboard);
    return;
  }
  // Hidden before it is inserted, so it does not flash up on the desktop during the start.
  clip->Hide();
  // The desktop takes ownership; ClipWindow and the Clipboard pointer set next just refer to it
  // and must be cleared when it is destroyed.
  ClipWindow = Desktop->Insert(std::move(clip));
  State().Editors.Clipboard = ClipWindow->Editor;
  ClipWindow->Editor->CanUndo = false;
}

void TNewsApp::MakeLogWindow(const std::vector<std::string>& startupLines) {
  ui::TTerminal* terminal = nullptr;
  auto log = net::MakeConnectionLogWindow(State().Log, terminal);
  if (!log) return;
  LogWindow = Desktop->Insert(std::move(log));
  LogTerminal = terminal;
  // Attached before the first line is written, so that the startup problems and the postponed
  // notice reach the window, with the ready line last.
  State().Log.Attach(LogTerminal);
  for (const std::string& line : startupLines) State().Log.WriteLine(line);
  if (const std::string postponed = compose::PostponedAtStartLine(); !postponed.empty())
    State().Log.WriteLine(postponed);
  State().Log.WriteLine(net::ReadyLogLine);
  // The read time-out's Cancel ends the program; what was read so far is
  // kept first, and a store that cannot be written is not lost in silence.
  State().Session.Hooks.OnCancel = [this] {
    // The open list's changes go into the groups first, because the save on the next line writes
    // the groups and not the list.
    news::MergeOpenArticleList(State());
    TStoreStatus saved = config::SaveGroupStore(Stored());
    if (!saved.Ok()) ui::MessageBox(saved.Message, ui::mfError | ui::mfOKButton);
  };
}

// When the end has been requested from elsewhere, the composition is kept before the base class is
// asked. The result of keeping it is not used, so it does not hold up the end; an ordinary Quit
// goes straight to the base class.
bool TNewsApp::Valid(uint16_t command) {
  if (command == ui::cmQuit && EndRequested()) compose::KeepComposition(State());
  return TProgram::Valid(command);
}

// Works from the users of shared things down to the things themselves: session, group store,
// cache, hooks, log. Moving a step up can leave a later one with a pointer to something gone.
TNewsApp::~TNewsApp() {
  // The windows go with the program now: no box can be shown.
  State().Reading.PostponedBoxes = false;
  ShowWaitBox("Terminating, Please wait...");
  if (ClipWindow) {
    // Cleared before the window is destroyed, so that no editor reaches for a clipboard that no
    // longer exists.
    State().Editors.Clipboard = nullptr;
    Desktop->Destroy(ClipWindow);
    ClipWindow = nullptr;
  }
  // Done while the groups and the log still exist, as both are let go further down.
  if (State().Session.Connected) DisconnectCommand();
  if (Stored().Groups) {
    TStoreStatus saved = config::SaveGroupStore(Stored());
    if (!saved.Ok()) {
      // The wait box is taken away so the error can be seen. CloseWaitBox then runs a second time
      // at the end.
      CloseWaitBox();
      ui::MessageBox(saved.Message, ui::mfError | ui::mfOKButton);
    }
  }
  Stored().Groups.reset();
  news::CloseHeaderCache(State());
  // This hook and OnCancel capture the program, so both are dropped before it is gone.
  net::SetTcpWaitHook(nullptr);
  State().Session.Hooks.OnCancel = nullptr;
  // Closed before its window is destroyed, because the log writes to the terminal inside that
  // window.
  State().Log.Close();
  if (LogWindow) {
    Desktop->Destroy(LogWindow);
    LogWindow = nullptr;
    LogTerminal = nullptr;
  }
  CloseWaitBox();
}

// Returns the menu bar for the caller to own and inserts the clock itself. On a row 80 wide the
// clock takes columns 71 to 79 and the bar 0 to 70, as the right bound is exclusive. The grow mode
// keeps the clock at the right edge.
std::unique_ptr<ui::TView> TNewsApp::InitMenuBar(TRect r) {
  auto clock = std::make_unique<ui::TClockView>(TRect(r.b.x - 9, 0, r.b.x, 1));
  clock->GrowMode = ui::gfGrowLoX | ui::gfGrowHiX;
  ClockView = Insert(std::move(clock));
  return std::make_unique<ui::TMenuBar>(TRect(0, 0, r.b.x - 9, 1), NewsMenuItems());
}

std::unique_ptr<ui::TView> TNewsApp::InitStatusLine(TRect r) {
  // Works from the program's own size, not from the rectangle passed in. At 80 by 25 the heap view
  // gets columns 73 to 79 of row 24 and the status line the 73 columns before it.
  const int w = Size.x, h = Size.y;
  (void)r;
  auto heap = std::make_unique<ui::THeapView>(TRect(w - 7, h - 1, w, h));
  heap->GrowMode = ui::gfGrowAll;
  HeapView = Insert(std::move(heap));
  auto status = std::make_unique<ui::TStatusLine>(TRect(0, h - 1, w - 7, h), NewsStatusDefs());
  return status;
}

void TNewsApp::OutOfMemory() {
  ui::MessageBox("Not enough memory for this operation.", ui::mfError | ui::mfOKButton, hcAnswerFirst);
}

void TNewsApp::ToggleScreenMode() {
  SetTallMode(!TallMode());
  // Placed anew from the new size: at 80 by 50 it moves to row 49. The test covers a call with no
  // heap view.
  if (HeapView) HeapView->Locate(TRect(Size.x - 7, Size.y - 1, Size.x, Size.y));
}

// There may be no header cache, for instance in a run with a read-only directory, so it is tested
// first. Notices are reported when Settle returns true.
void TNewsApp::Idle() {
  TProgram::Idle();
  // A list's new rows go into the header cache once the list is up.
  if (cache::THeaderCache* cache = news::HeaderCache(State()); cache && cache->Settle())
    news::ReportCacheNotices(State());
  if (ClockView) ClockView->Update();
  if (HeapView) HeapView->Update();
}

// Stands in for Idle while a network call blocks the event loop: it updates the clock and heap
// view and draws the screen itself. The cache is not settled here. It returns whether Esc was
// taken from the keyboard.
bool TNewsApp::NetworkWaitTick() {
  if (ClockView) ClockView->Update();
  if (HeapView) HeapView->Update();
  UpdateScreen();
  return Driver().TakeKey(ui::kbEsc);
}

// Returns true when the command is used up, which includes one refused for want of a server, where
// no routine runs. False leaves the event as it is, so commands missing from the table can be
// handled elsewhere.
bool TNewsApp::RunCommand(uint16_t code) {
  // Reading from the cache leaves these on; each needs the server.
  if (news::NeedsServerOffline(State(), code)) return true;
  static constexpr TRoute kRoutes[] = {
      {cmSetup, &TNewsApp::SessionSetupCommand},
      {cmConnect, &TNewsApp::ConnectCommand},
      {cmDisconnect, &TNewsApp::DisconnectCommand},
      {cmDosShell, &TNewsApp::DosShell},
      {cmCache, &TNewsApp::CacheCommand},
      {cmOffline, &TNewsApp::OfflineCommand},
      {cmToggleLog, &TNewsApp::ToggleLog},
      {cmPreferences, &TNewsApp::PreferencesCommand},
      {cmShowClipboard, &TNewsApp::ShowClipboard},
      {cmPasteFile, &TNewsApp::PasteFileCommand},
      {cmRot13, &TNewsApp::Rot13Command},
      {cmSubscribe, &TNewsApp::SubscribeByNameCommand},
      {cmUnsubscribe, &TNewsApp::UnsubscribeCommand},
      {cmListAll, &TNewsApp::ListAllCommand},
      {cmSubscribeFromList, &TNewsApp::SubscribeFromListCommand},
      {cmScanGroups, &TNewsApp::ScanGroupsCommand},
      {cmCatchUp, &TNewsApp::CatchUpCommand},
      {cmSaveList, &TNewsApp::SaveListCommand},
      {cmArticleList, &TNewsApp::ArticleListCommand},
      {cmNewsGroups, &TNewsApp::NewsGroupsCommand},
      {cmRead, &TNewsApp::ReadCommand},
      {cmFollowUp, &TNewsApp::FollowUpCommand},
      {cmCompose, &TNewsApp::ComposeCommand},
      {cmPost, &TNewsApp::PostCommand},
      {cmSkip, &TNewsApp::SkipCommand},
      {cmReadAll, &TNewsApp::ReadAllCommand},
      {cmUnread, &TNewsApp::UnreadCommand},
      {cmUnreadAll, &TNewsApp::UnreadAllCommand},
      {cmSaveArticle, &TNewsApp::SaveArticleCommand},
      {cmReadNext, &TNewsApp::ReadNextCommand},
      {cmPrintArticle, &TNewsApp::PrintArticleCommand},
      {cmFoldThread, &TNewsApp::FoldThreadCommand},
      {cmFoldAll, &TNewsApp::FoldAllCommand},
      {cmNextThread, &TNewsApp::NextThreadCommand},
      {cmPrevThread, &TNewsApp::PrevThreadCommand},
      {cmNextUnread, &TNewsApp::NextUnreadCommand},
      {cmThreadRead, &TNewsApp::ThreadReadCommand},
      {cmReadToHere, &TNewsApp::ReadToHereCommand},
      {cmEmail, &TNewsApp::MailCommand},
      {cmKillThread, &TNewsApp::KillThreadCommand},
      {cmKillAuthor, &TNewsApp::KillAuthorCommand},
      {cmWatchThread, &TNewsApp::WatchThreadCommand},
      {cmWatchAuthor, &TNewsApp::WatchAuthorCommand},
      {cmWhyScore, &TNewsApp::WhyScoreCommand},
      {cmCancelArticle, &TNewsApp::CancelArticleCommand},
      {cmSupersede, &TNewsApp::SupersedeCommand},
      {cmToggleHeaders, &TNewsApp::ToggleHeadersCommand},
      {cmToggleWrap, &TNewsApp::ToggleWrapCommand},
      {cmPostponed, &TNewsApp::PostponedCommand},
      {cmAbout, &TNewsApp::AboutBox},
      {cmCalendar, &TNewsApp::CalendarWindow},
      {cmDone, &TNewsApp::CloseListWindow},
  };
  for (const TRoute& r : kRoutes)
    if (r.Code == code) {
      (this->*r.Routine)();
      // Reports the command as handled whatever the routine did, even if it returned at once for
      // lack of a window.
      return true;
    }
  return false;
}

void TNewsApp::HandleEvent(ui::TEvent& event) {
  // Counts nested calls. If a command's own loop brings another event here, the depth goes from 1
  // to 2 and back to 1, so the check for a lost session waits until the outermost call is done.
  ++HandleDepth;
  HandleProgramEvent(event);
  --HandleDepth;
  // A session the server ended is closed here, between events at the top
  // level, where no command or modal loop still uses its windows.
  if (HandleDepth == 0 && TopView() == this) news::EndLostSession(State());
}

void TNewsApp::HandleProgramEvent(ui::TEvent& event) {
  // The base class and its views go first. An event they have used is no longer a message and
  // stops at the next line.
  TProgram::HandleEvent(event);
  if (!(event.What & ui::evMessage)) return;
  // A command queued while it was enabled may arrive after it was disabled
  // (the connect at start-up when Setup is incomplete): it is dropped.
  // Broadcasts always run.
  if (event.What == ui::evCommand && !CommandEnabled(event.Message.Command)) {
    // Codes 100 to 199 are cleared when disabled; others, say 250, are left in the event. Neither
    // kind reaches RunCommand.
    if (event.Message.Command >= 100 && event.Message.Command <= 199) ClearEvent(event);
    return;
  }
  if (RunCommand(event.Message.Command)) ClearEvent(event);
}

void TNewsApp::ToggleLog() {
  auto* bar = dynamic_cast<ui::TMenuView*>(MenuBar);
  // Finds the item by Alt-L and not by its command, so this depends on the key set in
  // NewsMenuItems. Without a match the mode is not changed either.
  ui::TMenuItem* item = bar ? bar->HotKey(ui::kbAltL) : nullptr;
  if (!item) return;
  bool& verbose = State().Session.Hooks.Verbose;
  // Uses the mode before the flip, so the label offers the one not in force: with verbose off, the
  // item gets TerseLogText and verbose is then turned on.
  bar->SetItemName(*item, verbose ? VerboseLogText : TerseLogText);
  verbose = !verbose;
}

void TNewsApp::ShowClipboard() {
  if (!ClipWindow) return;
  ClipWindow->Select();
  ClipWindow->Show();
}

// The server group list goes first when both lists are open.
void TNewsApp::CloseListWindow() {
  // One call closes at most one list, so with both open a second Done is needed.
  if (State().Session.ServerListOpen)
    news::CloseServerGroupsWindow(State());
  else if (State().Reading.ArticleListOpen)
    news::DestroyArticleListWindow(State());
}

void TNewsApp::AboutBox() {
  auto d = ValidView(std::make_unique<ui::TDialog>(TRect(0, 0, 40, 14), "About"));
  if (!d) return;
  d->Options |= ui::ofCentered;
  d->Insert(std::make_unique<ui::TStaticText>(TRect(1, 1, 39, 10), "\n\x03Ravlok v1.0"));
  d->Insert(std::make_unique<ui::TButton>(TRect(15, 11, 25, 13), "O~K", ui::cmOK, ui::bfDefault));
  // Centring happens on insertion, so the dialog is placed by hand here.
  d->Origin = {(Desktop->Size.x - d->Size.x) / 2, (Desktop->Size.y - d->Size.y) / 2};
  // Runs until the box is closed and takes a plain pointer; the dialog is still owned here and
  // freed on return.
  Desktop->ExecView(d.get());
}

void TNewsApp::CalendarWindow() {
  auto w = ValidView(std::make_unique<ui::TCalendarWindow>());
  // Not modal, unlike the About box: the desktop takes the window over, and a repeated command
  // opens another.
  if (w) Desktop->Insert(std::move(w));
}

// The news:: prefix is needed, since the bare name would find this method.
void TNewsApp::CacheCommand() { news::CacheCommand(State()); }

void TNewsApp::OfflineCommand() { news::OpenOfflineGroups(State()); }

void TNewsApp::DosShell() {
  SuspendScreen();
  std::fputs("Type EXIT to return to Ravlok...", stdout);
  // Flushed so that the reminder appears before the shell's own output, not at some later point.
  std::fflush(stdout);
  sys::RunCommandInterpreter();
  ResumeScreen();
  std::string why;
  // Returns to the starting directory so that relative file names mean what they did before the
  // shell. An empty StartDir means it is not known, and the step is skipped.
  if (!StartDir.empty() && !sys::ChangeDirectory(StartDir, why))
    ui::MessageBox("Could not return to the directory " + StartDir + ": " + why + ".",
                   ui::mfError | ui::mfOKButton);
  // The score file may have been edited there.
  news::RescoreIfScoreFileChanged(State());
}

void TNewsApp::SessionSetupCommand() {
  TSetupHooks hooks;
  hooks.IsConnected = [this] { return State().Session.Connected; };
  // Points at the member filled in during Startup, which is empty defaults when Setup was already
  // complete.
  hooks.Defaults = &SetupDefaults;
  config::SessionSetup(Stored(), hooks);
}

void TNewsApp::PreferencesCommand() {
  TSetupHooks hooks;
  hooks.IsConnected = [this] { return State().Session.Connected; };
  // The hooks let the dialog change the screen and the article list at once without the config
  // code having to know this class.
  hooks.ToggleScreenMode = [this] { ToggleScreenMode(); };
  hooks.ArticleListOpen = [this] { return State().Reading.ArticleListOpen; };
  hooks.ResortArticles = [this](int capacity) { news::ResortArticles(State(), capacity); };
  hooks.RedrawArticleList = [this] { news::RedrawArticleList(State()); };
  config::Preferences(Stored(), hooks);
}

// These one-line methods give the route table the plain member functions it needs and add the
// shared state. Checks on what is open or selected are left to the functions they call.
void TNewsApp::SubscribeByNameCommand() { news::SubscribeByName(State()); }
void TNewsApp::UnsubscribeCommand() { news::Unsubscribe(State()); }
void TNewsApp::SubscribeFromListCommand() { news::SubscribeFromList(State(), State().ServerListBox); }
void TNewsApp::ListAllCommand() { news::ListAllGroups(State()); }
void TNewsApp::SaveListCommand() { news::SaveGroupList(State()); }
void TNewsApp::CatchUpCommand() { news::CatchUpGroup(State()); }
void TNewsApp::NewsGroupsCommand() { news::OpenNewsGroupsWindow(State()); }
void TNewsApp::ConnectCommand() { news::Connect(State()); }
void TNewsApp::FollowUpCommand() { compose::FollowUp(State()); }
void TNewsApp::ComposeCommand() { compose::ComposeNew(State()); }
void TNewsApp::PostCommand() { compose::PostArticle(State(), CompositionEditor(State())); }
void TNewsApp::MailCommand() { compose::MailArticle(State(), CompositionEditor(State())); }
void TNewsApp::CancelArticleCommand() { compose::CancelArticle(State()); }
void TNewsApp::SupersedeCommand() { compose::SupersedeArticle(State()); }
void TNewsApp::PostponedCommand() { compose::PostponedArticles(State()); }
void TNewsApp::PasteFileCommand() { edit::PasteFile(Editing(), CompositionEditor(State())); }
void TNewsApp::Rot13Command() { edit::Rot13Clipboard(State().Editors); }
void TNewsApp::KillThreadCommand() { news::AddScoreRule(State(), news::TRuleKind::KillThread); }
void TNewsApp::KillAuthorCommand() { news::AddScoreRule(State(), news::TRuleKind::KillAuthor); }
void TNewsApp::WatchThreadCommand() { news::AddScoreRule(State(), news::TRuleKind::WatchThread); }
void TNewsApp::WatchAuthorCommand() { news::AddScoreRule(State(), news::TRuleKind::WatchAuthor); }
void TNewsApp::WhyScoreCommand() { news::ExplainScore(State()); }
void TNewsApp::DisconnectCommand() {
  // The user's own Disconnect waits while the composition cannot be kept;
  // one after a declined login goes ahead.
  if (!State().Session.Conn->LoginDeclined && !compose::KeepComposition(State())) return;
  news::Disconnect(State());
}
void TNewsApp::ArticleListCommand() { news::OpenArticleList(State()); }
void TNewsApp::ScanGroupsCommand() { news::ScanForUnread(State()); }
void TNewsApp::SkipCommand() { news::SkipArticle(State()); }
void TNewsApp::ReadAllCommand() { news::MarkAllRead(State()); }
void TNewsApp::UnreadCommand() { news::MarkUnread(State()); }
void TNewsApp::UnreadAllCommand() { news::UnreadAll(State()); }

void TNewsApp::ReadCommand() { news::ReadArticle(State(), Editing()); }
void TNewsApp::ToggleHeadersCommand() {
  // With no article window open the command does nothing, but still counts as handled.
  if (news::TArticleWindow* window = State().Reading.CurrentArticleWindow) window->ToggleHeaders();
}

void TNewsApp::ToggleWrapCommand() {
  if (news::TArticleWindow* window = State().Reading.CurrentArticleWindow) window->ToggleWrap();
}

// This and the print and read-next commands pass the window on as it is, which is null when none
// is open.
void TNewsApp::SaveArticleCommand() { edit::SaveArticle(State().Reading.CurrentArticleWindow); }
void TNewsApp::PrintArticleCommand() { edit::PrintArticle(Editing(), State().Reading.CurrentArticleWindow); }
void TNewsApp::ReadNextCommand() { news::ReadNextArticle(State(), State().Reading.CurrentArticleWindow); }
void TNewsApp::FoldThreadCommand() { news::ToggleThread(State()); }
void TNewsApp::FoldAllCommand() { news::ToggleAllThreads(State()); }
void TNewsApp::NextThreadCommand() { news::NextThread(State()); }
void TNewsApp::PrevThreadCommand() { news::PreviousThread(State()); }
void TNewsApp::ThreadReadCommand() { news::MarkThreadRead(State()); }
void TNewsApp::ReadToHereCommand() { news::MarkReadToHere(State()); }

void TNewsApp::NextUnreadCommand() {
  const news::TArticleState& reading = State().Reading;
  // Three cases: with no article window the list moves to the next unread article, with a reading
  // window that article is read, and with a follow-up or new article in the window nothing
  // happens.
  if (!reading.ArticleWindowOpen)
    news::NextUnread(State());
  else if (!reading.FollowUpPrepared && !reading.NewArticleWindow)
    // A composition is never closed by it; a reading window is.
    news::ReadNextUnread(State());
}

}  // namespace app
