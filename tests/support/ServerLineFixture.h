#pragma once
// An application on the in-memory screen with the connection log window on
// its desktop and bound, program halts turned into exceptions, and the
// server line state put back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "net/server/LogWindow.h"
#include "net/server/ServerHooks.h"
#include "news/SessionState.h"
#include "support/StateFixture.h"
#include "support/UiHarness.h"
#include "sys/Halt.h"
#include "ui/core/Desktop.h"
#include "ui/editor/Terminal.h"

namespace nettest {

// What a program halt would have ended with.
struct THalted {
  int Code;
  std::string Message;
};

class TLoggedApp {
 public:
  TLoggedApp() {
    auto Window = net::MakeConnectionLogWindow(State.Log, Terminal);
    LogWindow = H.App->Desktop->Insert(std::move(Window));
    State.Log.Open(Terminal);
    sys::SetHaltHandler([](int Code, std::string_view Message) {
      throw THalted{Code, std::string(Message)};
    });
  }
  ~TLoggedApp() {
    sys::SetHaltHandler(nullptr);
    State.Log.Close();
    Run.State.Session.Hooks = {};
  }

  // The log window shows Log instead of State's (a program working on
  // state of the test's own); Log must be unbound before it goes.
  void ShowLog(net::TConnectionLog& Log) {
    State.Log.Close();
    Log.Attach(Terminal);
  }

  // The log's lines after the ready line.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> Lines;
    for (int I = 1; I < Terminal->LineCount(); ++I) Lines.push_back(Terminal->Line(I));
    return Lines;
  }
  bool Logged(const std::string& Line) const {
    for (const std::string& L : LogLines())
      if (L == Line) return true;
    return false;
  }

  // The run's state for what the test hands it to; State is Run.State.
  // It outlives the windows, whose log window unbinds its log as it goes.
  testing_support::TStateFixture Run;
  news::TNewsState& State = Run.State;
  testing_support::TUiHarness H;
  ui::TTerminal* Terminal = nullptr;
  net::TLogWindow* LogWindow = nullptr;
};

// The read-error box: counts how often it came up and answers it with the
// next of Keys; declines (ending the test) when the keys run out.
class TRetryBoxScript {
 public:
  TRetryBoxScript(testing_support::TUiHarness& H, std::vector<uint16_t> Keys) : H(H), Keys(std::move(Keys)) {
    H.Driver.SetStarvedHandler([this] { return Answer(); });
  }
  ~TRetryBoxScript() { H.Driver.SetStarvedHandler(nullptr); }

  int Shown = 0;
  std::vector<std::string> Texts;  // the screen each time it came up
  std::function<void()> OnShow;    // runs before each answer

 private:
  bool Answer() {
    if (Next >= Keys.size()) return false;
    ++Shown;
    Texts.push_back(H.Driver.ScreenText());
    if (OnShow) OnShow();
    H.Driver.PushKey(Keys[Next++]);
    return true;
  }

  testing_support::TUiHarness& H;
  std::vector<uint16_t> Keys;
  size_t Next = 0;
};

}  // namespace nettest
