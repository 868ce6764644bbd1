#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/SetupDefaults.h"
#include "config/StoredState.h"
#include "edit/EditorDialogs.h"
#include "news/SessionState.h"
#include "ui/core/Program.h"

namespace ui {
class TClockView;
class THeapView;
class TTerminal;
class TWindow;
class TEditWindow;
}  // namespace ui

namespace net {
class TLogWindow;
}

namespace app {

// What was settled before the program took the screen: the command line's
// server for this run (empty for none), and whether the state directory
// turned out read-only when it was locked.
struct TRunStart {
  std::string ServerForThisRun;
  bool ReadOnlyDirectory = false;
};

// The state of one run: what the state files hold, the server session and
// reading over it, and what the editors share. A base of the program
// object, ahead of the framework's, so that it is made before any window
// and goes after the last: windows keep references into it.
struct TRunState {
  config::TStoredState StoredState;
  news::TNewsState NewsState{StoredState};
  edit::TEditState EditState;
};

// The reader's application object: start-up and shut-down, the command
// table that maps every program command (100..199) to its routine, and the
// idle pass that keeps clock and free-memory figure current.
class TNewsApp : private TRunState, public ui::TProgram {
 public:
  explicit TNewsApp(ui::TScreenDriver& driver, const TRunStart& start = {});
  ~TNewsApp() override;
  // An end signal ends the run without asking the windows: the
  // composition is kept first.
  bool Valid(uint16_t command) override;

  void HandleEvent(ui::TEvent& event) override;
  void Idle() override;
  std::unique_ptr<ui::TView> InitMenuBar(ui::TRect bounds) override;
  std::unique_ptr<ui::TView> InitStatusLine(ui::TRect bounds) override;
  void OutOfMemory() override;

  // Switches between 25 and 43/50 lines; the free-memory view follows to
  // the new last row.
  void ToggleScreenMode();

  // True when code is one of the program's commands; runs its routine.
  bool RunCommand(uint16_t code);

  // The run's state, alive as long as the program: what the state files
  // hold, and the server session and reading over it. Everything the
  // program calls is handed these.
  news::TNewsState& State() { return NewsState; }
  config::TStoredState& Stored() { return StoredState; }
  // What the editors of the run share through the dialog hook (the last
  // directory of a save, a print under way, an overflow).
  edit::TEditState& Editing() { return EditState; }

  net::TLogWindow* LogWindow = nullptr;
  ui::TTerminal* LogTerminal = nullptr;
  ui::TClockView* ClockView = nullptr;
  ui::THeapView* HeapView = nullptr;
  // The hidden clipboard window (Show Clipboard brings it up); it lives
  // on the desktop for the whole run.
  ui::TEditWindow* ClipWindow = nullptr;
  // The directory the program started in; the DOS shell returns to it.
  std::string StartDir;
  // What Session Setup offers in its empty fields, read from the
  // environment at start while Setup still lacks fields.
  config::TSetupDefaults SetupDefaults;

 private:
  int HandleDepth = 0;
  void Startup();
  void HandleProgramEvent(ui::TEvent& event);
  // Runs about ten times a second while a command waits for the network:
  // the clock and the free-memory figure stay current and Esc gives the
  // wait up (true). Other keys stay queued for after the wait.
  bool NetworkWaitTick();
  void LoadGroupStoreAtStartup();
  void MakeClipWindow();
  // The log opens with startupLines (what start-up found wrong) before the
  // line that says the program is ready.
  void MakeLogWindow(const std::vector<std::string>& startupLines);

  void ToggleLog();
  void ShowClipboard();
  void CloseListWindow();
  void AboutBox();
  void CalendarWindow();
  void DosShell();
  void CacheCommand();
  void OfflineCommand();
  void SessionSetupCommand();
  void PreferencesCommand();
  void SubscribeByNameCommand();
  void UnsubscribeCommand();
  void SubscribeFromListCommand();
  void ListAllCommand();
  void SaveListCommand();
  void CatchUpCommand();
  void NewsGroupsCommand();
  void ConnectCommand();
  void DisconnectCommand();
  void ArticleListCommand();
  void ScanGroupsCommand();
  void SkipCommand();
  void ReadAllCommand();
  void UnreadCommand();
  void UnreadAllCommand();
  void ReadCommand();
  void SaveArticleCommand();
  void PrintArticleCommand();
  void ReadNextCommand();
  void FoldThreadCommand();
  void FoldAllCommand();
  void NextThreadCommand();
  void PrevThreadCommand();
  void NextUnreadCommand();
  void ThreadReadCommand();
  void ReadToHereCommand();
  void FollowUpCommand();
  void ComposeCommand();
  void PostCommand();
  void MailCommand();
  void CancelArticleCommand();
  void SupersedeCommand();
  void PostponedCommand();
  void PasteFileCommand();
  void Rot13Command();
  void KillThreadCommand();
  void KillAuthorCommand();
  void WatchThreadCommand();
  void WatchAuthorCommand();
  void WhyScoreCommand();
  void ToggleHeadersCommand();
  void ToggleWrapCommand();
};

// The two texts of the log menu item.
inline constexpr const char* TerseLogText = "Terse ~L~og";
inline constexpr const char* VerboseLogText = "Verbose ~L~og";

}  // namespace app
