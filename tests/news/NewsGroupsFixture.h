#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "news/NewsGroupsWindow.h"
#include "news/SessionState.h"
#include "news/Subscribe.h"
#include "support/TempDir.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"

namespace news_test {

// Stands in for the application's command table: routes the group
// commands to their routines and records every program command that
// reaches the desktop.
class TCommandRouter : public ui::TView {
 public:
  explicit TCommandRouter(news::TNewsState& state) : ui::TView(ui::TRect(0, 0, 0, 0)), State(state) {
    Options |= ui::ofPostProcess;
    EventMask = ui::evCommand;
  }
  void HandleEvent(ui::TEvent& e) override {
    if (e.What != ui::evCommand || e.Message.Command < 100) return;
    Commands.push_back(e.Message.Command);
    switch (e.Message.Command) {
      case config::cmSubscribe:
        news::SubscribeByName(State);
        break;
      case config::cmUnsubscribe:
        news::Unsubscribe(State);
        break;
      default:
        break;
    }
    ClearEvent(e);
  }
  int Count(uint16_t command) const {
    int n = 0;
    for (uint16_t c : Commands) n += c == command;
    return n;
  }
  std::vector<uint16_t> Commands;

 private:
  news::TNewsState& State;
};

// A temporary directory, the bare framework on the in-memory screen and a
// state of its own whose groups are the given names, with the group
// commands switched as loading the store would.
struct TGroupsFixture {
  explicit TGroupsFixture(const std::vector<std::string>& names = {}) {
    stored.Groups = std::make_unique<config::TGroupCollection>();
    for (const auto& n : names) stored.Groups->Insert(std::make_unique<config::TGroupRec>(n));
    if (names.empty()) ui::TView::DisableCommands(config::GroupCommands);
    Router = h.App->Desktop->Insert(std::make_unique<TCommandRouter>(state));
    h.Run();
  }
  ~TGroupsFixture() { news::DestroyNewsGroupsWindow(state); }

  void Open() {
    news::OpenNewsGroupsWindow(state);
    h.Run();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (int i = 0; i < stored.Groups->Count(); ++i) v.push_back(stored.Groups->Group(i)->Name);
    return v;
  }
  // n screen characters from (x, y), non-ASCII glyphs as '?'.
  std::string TextAt(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) {
      char32_t c = h.Driver.CellAt(x + i, y).Ch;
      s += c < 128 ? static_cast<char>(c) : '?';
    }
    return s;
  }
  // Queues the Subscribe command with the keys that answer its dialog.
  void QueueSubscribe(const std::string& typed, uint16_t endKey = ui::kbEnter) {
    h.Driver.PushCommand(config::cmSubscribe);
    h.Driver.PushText(typed);
    h.Driver.PushKey(endKey);
  }

  testing_support::TTempDir Dir;
  // Declared before the harness: the windows on its desktop hold them.
  config::TStoredState stored;
  news::TNewsState state{stored};
  testing_support::TUiHarness h;
  TCommandRouter* Router = nullptr;
};

}  // namespace news_test
