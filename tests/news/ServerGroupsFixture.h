#pragma once
// The whole reader on the in-memory screen, connected to a scripted news
// peer, with a group store of its own: what the server group list and the
// catch-up tests start from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Commands.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "news/NewsGroupsWindow.h"
#include "news/ServerGroups.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/NetTestSupport.h"
#include "ui/core/Keys.h"

namespace news_test {

// RAVLOK.GRP holding the named groups, nothing read.
inline std::string StoreOf(const std::vector<std::string>& names) {
  config::TGroupCollection groups;
  for (const auto& n : names) groups.Insert(std::make_unique<config::TGroupRec>(n));
  return config::WriteGroupStore(groups).Bytes;
}

struct TConnectedApp {
  explicit TConnectedApp(const std::string& scenario, const std::vector<std::string>& subscribed = {})
      : Peer(scenario) {
    if (!Peer.Started) return;
    Pauses.clear();
    h.WriteCompleteParams(Peer.Server());
    if (!subscribed.empty()) testing_support::WriteTestFile(h.Dir.File("RAVLOK.GRP"), StoreOf(subscribed));
    h.Start();
    news::SetNoticePause(State(), [](int ms) { Pauses.push_back(ms); });
    h.Driver.PushCommand(config::cmConnect);
    h.Run();
  }
  ~TConnectedApp() {
    if (h.App) news::SetNoticePause(State(), nullptr);
  }

  // The application's state.
  news::TNewsState& State() const { return h.App->State(); }
  bool Ready() const { return Peer.Started && State().Session.Connected && State().NewsGroupsWindow; }
  // Ctrl-PgDn, as a user asks for the list.
  void ListAll() {
    h.Driver.PushKey(ui::kbCtrlPgDn);
    h.Run();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> v;
    news::TServerListBox* box = State().ServerListBox;
    if (!box) return v;
    for (int i = 0; i < box->Range; ++i) v.push_back(box->GetText(i, 255));
    return v;
  }
  std::string FocusedItem() const {
    news::TServerListBox* box = State().ServerListBox;
    if (!box) return "<no list>";
    return box->Focused < box->Range ? box->GetText(box->Focused, 255) : "<past the end>";
  }
  std::vector<std::string> Subscribed() const {
    std::vector<std::string> v;
    const auto& groups = State().Stored.Groups;
    for (int i = 0; i < groups->Count(); ++i) v.push_back(groups->Group(i)->Name);
    return v;
  }

  // Declared first: it must outlive the application, which talks to it
  // while it shuts down.
  nettest::TNntpPeer Peer;
  testing_support::TAppHarness h;
  static inline std::vector<int> Pauses;
};

}  // namespace news_test
