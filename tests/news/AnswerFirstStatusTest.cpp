#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ServerGroupsFixture.h"
#include "sys/MemoryBudget.h"

// While a box or dialog must be answered before anything else goes on, the
// status line offers no keys: it used to show those of a reader that is not
// connected (Setup, Connect) in the middle of a session.
namespace {

using news_test::TConnectedApp;

TEST(AnswerFirstStatus, TheStatusLineOffersNoKeysWhileTheBoxIsUp) {
  struct TCase {
    const char* What;
    const char* Scenario;
    const char* Shown;                        // the box or dialog
    std::function<void(TConnectedApp&)> Act;  // what brings it up
    uint16_t Answer;
  };
  const TCase cases[] = {
      // A 480 in the middle of the session asks for the login.
      {"the Server Login dialog", "login", "Server Login", [](TConnectedApp& f) { f.ListAll(); }, ui::kbEsc},
      // The group list runs short of memory.
      {"the group list's out-of-memory box", "serverlist", "Group list will",
       [](TConnectedApp& f) {
         sys::SetMemoryBudget(sys::MemoryInUse() + 2 * sys::LowMemoryReserve + 96 * 1024);
         f.ListAll();
       },
       ui::kbEnter},
      // A view that cannot be made.
      {"the out-of-memory box", "greet200", "Not enough memory",
       [](TConnectedApp& f) { f.h.App->OutOfMemory(); }, ui::kbEnter},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const size_t savedBudget = sys::MemoryBudget();
    TConnectedApp f(c.Scenario);
    ASSERT_TRUE(f.Ready());
    std::string status, screen;
    int boxes = 0;
    f.h.Driver.SetStarvedHandler([&] {
      if (++boxes > 5) return false;
      if (boxes > 1) {
        // What follows (a refusal after the login was cancelled) is let go.
        f.h.Driver.PushKey(ui::kbEnter);
        return true;
      }
      f.h.App->Idle();
      f.h.App->UpdateScreen();
      screen = f.h.Driver.ScreenText();
      status = f.h.StatusRow();
      f.h.Driver.PushKey(c.Answer);
      return true;
    });
    c.Act(f);
    f.h.Driver.SetStarvedHandler(nullptr);
    sys::SetMemoryBudget(savedBudget);
    EXPECT_NE(screen.find(c.Shown), std::string::npos) << screen;
    // The free-memory figure keeps its place at the right; no key is offered.
    EXPECT_EQ(status.find("Alt-"), std::string::npos) << status;
    EXPECT_EQ(status.find("Connect"), std::string::npos) << status;
    const size_t from = status.find_first_not_of(' '), to = status.find_last_not_of(' ');
    ASSERT_NE(from, std::string::npos) << status;
    EXPECT_EQ(status.substr(from, to - from + 1).find(' '), std::string::npos) << status;
  }
}

}  // namespace
