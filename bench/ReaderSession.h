#pragma once
// What the article-reading benchmarks share: finding an article's number,
// the program with its screen in memory talking to the local INN, and the
// timed loop of loading an article into the window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "PlainNntpClient.h"
#include "edit/EditorDialogs.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "ui/core/Program.h"
#include "ui/drivers/MemoryDriver.h"
#include "ui/editor/Editor.h"

namespace bench {

// The number of the article with Message-ID Id in Group; 0 when it is not
// there.
inline int ArticleNumber(TPlainClient& Client, const std::string& Group, const std::string& Id) {
  if (!Client.Ok) return 0;
  Client.Send("GROUP " + Group);
  if (Client.Line().rfind("211 ", 0) != 0) return 0;
  Client.Send("XHDR Message-ID 1-");
  if (Client.Line().rfind("221", 0) != 0) return 0;
  int Number = 0;
  for (std::string Line = Client.Line(); Line != "."; Line = Client.Line())
    if (Line.size() > Id.size() && Line.substr(Line.find(' ') + 1) == Id) Number = std::atoi(Line.c_str());
  return Number;
}

// The program on an 80 x 25 screen in memory, with a connection of the
// program's own to the local INN in reader mode and Group selected, as
// the reader has it when an article is opened.
class TReaderSession {
 public:
  explicit TReaderSession(const std::string& Group) {
    App.InitScreenViews();
    State.Editors.Dialog = edit::EditorDialogFor(Editing);
    net::TConnectAddress Request;
    if (!net::TcpResolveName("127.0.0.1", Request.HostAddress)) return;
    Request.RemotePort = 119;
    nntp::TNntpConnection& Conn = *State.Session.Conn;
    Conn.SetHooks(&State.Session.Hooks);
    if (!Conn.Open(Request)) return;
    nntp::ReadGreeting(Conn);
    nntp::ModeReader(Conn);
    nntp::Group(Conn, Group);
  }
  ~TReaderSession() { news::ClearSessionState(State); }
  TReaderSession(const TReaderSession&) = delete;
  TReaderSession& operator=(const TReaderSession&) = delete;

  bool Connected() const { return State.Session.Conn->IsOpen(); }

  // Ahead of the program, so that they outlive the windows it destroys.
  config::TStoredState Stored;
  news::TNewsState State{Stored};
  edit::TEditState Editing;
  ui::TMemoryDriver Driver{80, 25};
  ui::TProgram App{Driver};
};

// The timed loop: article Number loaded whole into the window and drawn
// once; the window's closing is not timed.
inline void LoadRepeatedly(benchmark::State& State, TReaderSession& Session, int Number) {
  if (!Session.Connected()) {
    State.SkipWithError("cannot connect to 127.0.0.1:119");
    return;
  }
  size_t Bytes = 0;
  for (auto _ : State) {
    if (!news::LoadArticle(Session.State, Number, " 1 A body of 60,000 bytes", Session.Editing) ||
        Session.Editing.BufferOverflow) {
      State.SkipWithError("the article did not load whole");
      break;
    }
    Session.App.UpdateScreen();
    Bytes = Session.State.Reading.CurrentArticleWindow->Editor->TextLength();
    State.PauseTiming();
    news::DestroyArticleWindow(Session.State);
    ui::TEvent Skip;
    if (Session.App.HasPendingEvent()) Session.App.GetProgramEvent(Skip);
    State.ResumeTiming();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
  State.counters["text_bytes"] = static_cast<double>(Bytes);
}

}  // namespace bench
