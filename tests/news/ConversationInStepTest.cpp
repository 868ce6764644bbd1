#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ServerGroupsFixture.h"
#include "news/ArticleRec.h"
#include "nntp/Connection.h"

// A reply the user gave up waiting for comes late all the same; whatever
// of it is still on the way must never be taken for the next command's.
// The whole reader against the scripted peer's "late" scenarios: one
// reply late once (tests/peers/nntp_peer.py), the user answers No in the
// retry box, and the next command is one the issue saw go wrong.
namespace {

using namespace std::chrono_literals;
using news_test::TConnectedApp;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The articles of the open list, by number.
std::vector<int32_t> Listed(const news::TNewsState& state) {
  std::vector<int32_t> numbers;
  if (!state.Reading.Articles) return numbers;
  for (int i = 0; i < state.Reading.Articles->Count(); ++i)
    numbers.push_back(state.Reading.Articles->Article(i)->Number);
  return numbers;
}

// Answers the boxes: No in the retry box, Enter in any other; keeps what
// each showed.
struct TBoxes {
  explicit TBoxes(ui::TMemoryDriver& driver) : Driver(driver) {
    driver.SetStarvedHandler([this] {
      if (Shown.size() >= 4) return false;
      Shown.push_back(Driver.ScreenText());
      Driver.PushKey(Contains(Shown.back(), "Retry?") ? ui::KeyCodeForChar('n') : uint16_t{ui::kbEnter});
      return true;
    });
  }
  ~TBoxes() { Driver.SetStarvedHandler(nullptr); }
  ui::TMemoryDriver& Driver;
  std::vector<std::string> Shown;
};

TEST(ConversationInStep, ALateReplyIsNeverTakenForTheNextCommands) {
  // The groups in the news-groups window: 0 ravlok.peer.list, 1 ravlok.peer.read.
  const std::vector<std::string> groups = {"ravlok.peer.list", "ravlok.peer.read"};
  struct TCase {
    const char* What;
    const char* Scenario;
    std::function<void(TConnectedApp&)> GiveUp;  // the command whose reply comes late
    const char* Sent;                            // what it sent
  };
  const auto openList = [](TConnectedApp& f) {
    f.State().NewsGroupsList->FocusItem(0);
    f.h.Driver.PushCommand(config::cmArticleList);
    f.h.Run();
  };
  const TCase cases[] = {
      // The list's subjects stop after two lines; their rest, the end and
      // the authors' pass would have been read as the next group's replies.
      {"XHDR", "latexhdr", openList, "C: XHDR SUBJECT 3001-3040"},
      // The server's group list stops after one group.
      {"LIST", "latelist", [](TConnectedApp& f) { f.ListAll(); }, "C: LIST"},
      // GROUP's own answer comes late.
      {"GROUP", "lategroup", openList, "C: GROUP ravlok.peer.list"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TConnectedApp f(c.Scenario, groups);
    ASSERT_TRUE(f.Ready()) << f.Peer.Log();
    nettest::TReadTimeout quick{300ms};
    {
      TBoxes boxes(f.h.Driver);
      c.GiveUp(f);
      ASSERT_FALSE(boxes.Shown.empty()) << f.Peer.Log() << f.h.Driver.ScreenText();
      EXPECT_TRUE(Contains(boxes.Shown[0], "Error trying to read from server")) << boxes.Shown[0];
    }
    EXPECT_TRUE(f.Peer.WaitForLog(c.Sent)) << f.Peer.Log();
    EXPECT_FALSE(f.State().Session.Conn->InStep());
    f.h.Driver.PushCommand(config::cmDone);
    f.h.Run();

    // The next group's list is its own: its three articles, their
    // subjects, and no box.
    TBoxes none(f.h.Driver);
    f.State().NewsGroupsList->FocusItem(1);
    f.h.Driver.PushCommand(config::cmArticleList);
    f.h.Run();
    EXPECT_TRUE(none.Shown.empty()) << none.Shown.front();
    EXPECT_EQ(Listed(f.State()), (std::vector<int32_t>{10, 11, 12}));
    ASSERT_TRUE(f.State().Reading.Articles && f.State().Reading.Articles->Count() == 3);
    EXPECT_EQ(f.State().Reading.Articles->Article(0)->ListText, " 10 Old news 10");
    EXPECT_TRUE(f.State().Session.Conn->InStep());
    EXPECT_TRUE(f.State().Session.Connected);
    const std::string log = f.Peer.Log();
    const size_t date = log.find("C: DATE");
    ASSERT_NE(date, std::string::npos) << log;
    EXPECT_LT(log.find(c.Sent), date) << log;
    EXPECT_LT(date, log.find("C: GROUP ravlok.peer.read")) << log;
  }
}

}  // namespace
