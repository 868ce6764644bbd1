#pragma once
// The whole reader on the in-memory screen, set up and connected to a news
// server (a scripted peer or the local INN), with subscribed groups and
// their read ranges written to RAVLOK.GRP before it starts. A recorder on
// the desktop takes the read commands the article list issues, so the
// list's tests see them without a reading window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/Commands.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "news/ArticleList.h"
#include "news/NewsGroupsWindow.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/NetTestSupport.h"
#include "support/ParamsSupport.h"
#include "support/TempDir.h"
#include "ui/core/Desktop.h"
#include "ui/editor/Terminal.h"

namespace articletest {

struct TSubscribedGroup {
  std::string Name;
  std::vector<config::TReadRange> Read;
};

// Takes the commands that would go on to the reading window, and runs
// Hook (when set) for each command it sees.
class TCommandRecorder : public ui::TView {
 public:
  explicit TCommandRecorder(const news::TNewsState& state) : ui::TView(ui::TRect(0, 0, 0, 0)), State(state) {
    Options |= ui::ofPostProcess;
    EventMask = ui::evCommand;
  }
  void HandleEvent(ui::TEvent& Event) override {
    if (Event.What != ui::evCommand) return;
    const uint16_t Command = Event.Message.Command;
    if (Hook && Hook(Command)) {
      ClearEvent(Event);
      return;
    }
    if (Command == config::cmRead) {
      Reads.push_back(news::FocusedArticleIndex(State));
      ClearEvent(Event);
    }
  }
  // The focused index at each read command.
  std::vector<int> Reads;
  std::function<bool(uint16_t)> Hook;

 private:
  const news::TNewsState& State;
};

// The running program's connection log; null while none runs.
inline net::TConnectionLog* RunningLog() {
  auto* App = dynamic_cast<app::TNewsApp*>(ui::TProgram::Application);
  return App != nullptr ? &App->State().Log : nullptr;
}

// The lines of the running program's connection log.
inline std::vector<std::string> LogLines() {
  std::vector<std::string> Lines;
  net::TConnectionLog* Log = RunningLog();
  if (ui::TTerminal* T = Log != nullptr ? Log->Terminal() : nullptr)
    for (int I = 0; I < T->LineCount(); ++I) Lines.push_back(T->Line(I));
  return Lines;
}

inline bool Logged(const std::string& Line) {
  for (const std::string& L : LogLines())
    if (L == Line) return true;
  return false;
}

// The first log line that begins with Prefix; empty when there is none.
inline std::string LoggedStarting(const std::string& Prefix) {
  for (const std::string& L : LogLines())
    if (L.rfind(Prefix, 0) == 0) return L;
  return "";
}

inline std::string GroupFileBytes(const std::vector<TSubscribedGroup>& Groups) {
  config::TGroupCollection Collection;
  for (const TSubscribedGroup& Group : Groups) {
    auto Rec = std::make_unique<config::TGroupRec>(Group.Name);
    for (size_t I = 0; I < Group.Read.size(); ++I) Rec->Ranges[I] = Group.Read[I];
    Collection.Insert(std::move(Rec));
  }
  return config::WriteGroupStore(Collection).Bytes;
}

// The reader, connected to Server, with Groups subscribed and, when
// Settings is not empty, a RAVLOK.INI of that text.
class TReaderApp {
 public:
  TReaderApp(const std::string& Server, const std::vector<TSubscribedGroup>& Groups,
             const std::function<void(config::TNewsParams&)>& Tweak = {}, const std::string& Settings = "") {
    config::TNewsParams P = testing_support::FilledParams();
    P.NewsServer.Set(Server);
    if (Tweak) Tweak(P);
    testing_support::WriteTestFile(H.Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(P));
    testing_support::WriteTestFile(H.Dir.File("RAVLOK.GRP"), GroupFileBytes(Groups));
    if (!Settings.empty()) testing_support::WriteTestFile(H.Dir.File("RAVLOK.INI"), Settings);
    H.Start();
    Recorder = H.App->Desktop->Insert(std::make_unique<TCommandRecorder>(State()));
    H.Driver.PushCommand(config::cmConnect);
    H.Run();
  }

  // The program's state.
  news::TNewsState& State() const { return H.App->State(); }
  bool Connected() const { return State().Session.Connected && State().NewsGroupsList != nullptr; }
  // Focuses group Index in the news-groups window and opens its list.
  void Open(int Index = 0) {
    if (State().NewsGroupsList) State().NewsGroupsList->FocusItem(Index);
    Command(config::cmArticleList);
  }
  void Command(uint16_t Code) {
    H.Driver.PushCommand(Code);
    H.Run();
  }
  void Key(uint16_t Code) {
    H.Driver.PushKey(Code);
    H.Run();
  }
  // The numbers listed, in list order.
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> N;
    const auto& Articles = State().Reading.Articles;
    if (!Articles) return N;
    for (int I = 0; I < Articles->Count(); ++I) N.push_back(Articles->Article(I)->Number);
    return N;
  }
  int Focused() const { return news::FocusedArticleIndex(State()); }
  // The text of list line Line (from the list's top), blanks on the right
  // removed, the reply tree's lines as "|", "+", "`" and "-". The list
  // box's text starts in column 4 of screen row 3.
  std::string ListRow(int Line) const {
    std::string S;
    for (int I = 0; I < 70; ++I) {
      const char32_t C = H.Driver.CellAt(4 + I, 3 + Line).Ch;
      S += C == U'\u2502'   ? '|'
           : C == U'\u251C' ? '+'
           : C == U'\u2514' ? '`'
           : C == U'\u2500' ? '-'
           : C < 128        ? static_cast<char>(C)
                            : '?';
    }
    while (!S.empty() && S.back() == ' ') S.pop_back();
    return S;
  }
  // N screen characters from (X, Y), non-ASCII glyphs as '?', blanks on the
  // right removed.
  std::string TextAt(int X, int Y, int N) const {
    std::string S;
    for (int I = 0; I < N; ++I) {
      const char32_t C = H.Driver.CellAt(X + I, Y).Ch;
      S += C < 128 ? static_cast<char>(C) : '?';
    }
    while (!S.empty() && S.back() == ' ') S.pop_back();
    return S;
  }
  // The group's ranges in RAVLOK.GRP as it is on disk now.
  std::vector<config::TReadRange> StoredRanges(const std::string& Name) const {
    config::TGroupStoreRead Read =
        config::ReadGroupStore(testing_support::ReadTestFile(H.Dir.File("RAVLOK.GRP")));
    std::vector<config::TReadRange> Ranges;
    if (!Read.Groups) return Ranges;
    if (const config::TGroupRec* G = Read.Groups->Find(Name))
      for (const config::TReadRange& R : G->Ranges)
        if (!R.Empty()) Ranges.push_back(R);
    return Ranges;
  }
  config::TGroupRec* GroupNamed(const std::string& Name) const {
    const auto& Groups = State().Stored.Groups;
    return Groups ? Groups->Find(Name) : nullptr;
  }

  testing_support::TAppHarness H;
  TCommandRecorder* Recorder = nullptr;
};

// The scripted peer and the reader connected to it. The peer outlives the
// reader, which says QUIT to it at the end.
struct TPeerReader {
  TPeerReader(const std::string& Scenario, const std::vector<TSubscribedGroup>& Groups,
              const std::function<void(config::TNewsParams&)>& Tweak = {})
      : Peer(Scenario), App(Peer.Server(), Groups, Tweak) {}
  nettest::TNntpPeer Peer;
  TReaderApp App;
};

// What the peer's group ravlok.peer.list holds: 3001..3040 but 3005 and
// 3017, with the subjects and authors the peer script gives them.
inline bool PeerHas(int32_t N) { return N >= 3001 && N <= 3040 && N != 3005 && N != 3017; }
inline std::string PeerSubject(int32_t N) {
  std::string Subject = std::string("Topic ") + std::to_string((N - 3001) % 7);
  static const char* const Prefixes[] = {"Re: ", "RE: ", "re: "};
  if (N - 3001 >= 7) Subject = Prefixes[N % 3] + Subject;
  return Subject;
}
inline std::string PeerAuthor(int32_t N) {
  static const char* const Authors[] = {"Ann Reader", "Bob Poster <bob@example.n", "carol@example.net"};
  return Authors[N % 3];
}
inline std::vector<int32_t> PeerNumbers(const std::vector<config::TReadRange>& Read) {
  std::vector<int32_t> N;
  for (int32_t I = 3001; I <= 3040; ++I) {
    bool IsRead = false;
    for (const config::TReadRange& R : Read) IsRead |= R.First <= I && I <= R.Last;
    if (PeerHas(I) && !IsRead) N.push_back(I);
  }
  return N;
}

inline const char* const PeerList = "ravlok.peer.list";

}  // namespace articletest
