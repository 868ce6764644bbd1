#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ServerGroupsFixture.h"
#include "config/WaitBox.h"
#include "edit/EditorDialogs.h"
#include "news/ArticleRec.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/Session.h"
#include "nntp/Commands.h"
#include "support/ScreenScript.h"
#include "support/TempDir.h"
#include "sys/MemoryBudget.h"
#include "ui/editor/Editor.h"

// Replies that never end and never pause, from the scripted peer's
// "endless" scenarios: LIST after the out-of-memory box, ARTICLE after
// "Save to File?" is answered No or Esc, OVER after the article limit. Esc
// gets out while the lines keep coming, and the next command, finding no
// end to the reply, ends the session with a box instead of reading on.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using news_test::TConnectedApp;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Answers the boxes with the given keys in turn; once they are all used and
// the stream has run on for a while, Esc is typed at the program's next
// look at the keyboard. Keeps the time of every look and of the Esc.
class TEscWhileStreaming {
 public:
  TEscWhileStreaming(ui::TMemoryDriver& driver, std::vector<uint16_t> keys) : driver_(driver), keys_(keys) {
    driver.SetStarvedHandler([this] {
      if (next_ >= keys_.size()) return false;
      Boxes.push_back(driver_.ScreenText());
      driver_.PushKey(keys_[next_++]);
      answered_ = Clock::now();
      return true;
    });
    driver.SetKeyPollHandler([this] {
      const auto now = Clock::now();
      if (next_ < keys_.size() || Escaped) return;
      Looks.push_back(now);
      if (now - answered_ < 500ms) return;
      Escaped = true;
      EscAt = now;
      driver_.PushKey(ui::kbEsc);
    });
  }
  ~TEscWhileStreaming() {
    driver_.SetStarvedHandler(nullptr);
    driver_.SetKeyPollHandler(nullptr);
  }
  // The longest time the keyboard went unlooked at while the lines came.
  Clock::duration LongestGap() const {
    Clock::duration gap{};
    for (size_t i = 1; i < Looks.size(); ++i) gap = std::max(gap, Looks[i] - Looks[i - 1]);
    return gap;
  }

  std::vector<std::string> Boxes;
  std::vector<Clock::time_point> Looks;
  bool Escaped = false;
  Clock::time_point EscAt;

 private:
  ui::TMemoryDriver& driver_;
  std::vector<uint16_t> keys_;
  size_t next_ = 0;
  Clock::time_point answered_ = Clock::now();
};

// The command after the one left with Esc: the rest of the reply has no
// end, so the conversation cannot be brought back in step; a box says so
// and the session ends.
void NextCommandEndsTheSession(TConnectedApp& f) {
  ASSERT_TRUE(f.State().Session.Connected);
  EXPECT_FALSE(f.State().Session.Conn->InStep());
  std::vector<std::string> shown;
  f.h.Driver.SetStarvedHandler([&] {
    if (!shown.empty()) return false;
    shown.push_back(f.h.Driver.ScreenText());
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  const nntp::TReply reply = nntp::Date(*f.State().Session.Conn);
  f.h.Driver.SetStarvedHandler(nullptr);
  EXPECT_EQ(reply.Outcome, nntp::TOutcome::OutOfStep);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(Contains(shown[0], "The news server stopped answering")) << shown[0];
  f.h.Run();
  EXPECT_FALSE(f.State().Session.Connected) << "ended as Disconnect ends it";
}

void ExpectLeftInTime(const TEscWhileStreaming& esc, Clock::time_point returned) {
  ASSERT_TRUE(esc.Escaped);
  EXPECT_GT(esc.Looks.size(), 3u);
  EXPECT_LT(esc.LongestGap(), 1s) << "the keyboard is looked at while the lines come";
  EXPECT_LT(returned - esc.EscAt, 1s);
}

TEST(EndlessReply, TheGroupListAfterTheOutOfMemoryBoxIsLeftWithEsc) {
  TConnectedApp f("endlesslist");
  ASSERT_TRUE(f.Ready());
  const size_t savedBudget = sys::MemoryBudget();
  sys::SetMemoryBudget(sys::MemoryInUse() + 2 * sys::LowMemoryReserve + 96 * 1024);
  Clock::time_point returned;
  {
    TEscWhileStreaming esc(f.h.Driver, {ui::kbEnter});
    f.ListAll();
    returned = Clock::now();
    sys::SetMemoryBudget(savedBudget);
    ASSERT_EQ(esc.Boxes.size(), 1u);
    EXPECT_TRUE(Contains(esc.Boxes[0], "Out of Memory!   Group list will")) << esc.Boxes[0];
    ExpectLeftInTime(esc, returned);
  }
  // The window holds what fitted.
  ASSERT_NE(f.State().ServerGroupsWindow, nullptr);
  EXPECT_GT(f.Items().size(), 0u);
  EXPECT_EQ(f.Items().front(), " endless.g000000000");
  NextCommandEndsTheSession(f);
}

TEST(EndlessReply, AnArticleTooLongForTheEditorIsLeftWithEscAfterNoToSaving) {
  // The question answered No, and answered with Esc.
  for (const uint16_t answer : {uint16_t(ui::KeyCodeForChar('n')), uint16_t(ui::kbEsc)}) {
    SCOPED_TRACE(answer == ui::kbEsc ? "Esc" : "No");
    TConnectedApp f("endlessarticle");
    ASSERT_TRUE(f.Ready());
    Clock::time_point returned;
    {
      TEscWhileStreaming esc(f.h.Driver, {answer});
      news::LoadArticle(f.State(), 57, " 57 Article 57", f.h.App->Editing());
      returned = Clock::now();
      ASSERT_EQ(esc.Boxes.size(), 1u);
      EXPECT_TRUE(Contains(esc.Boxes[0], "Save to File?")) << esc.Boxes[0];
      ExpectLeftInTime(esc, returned);
    }
    // The window keeps the text that fitted.
    ASSERT_NE(f.State().Reading.CurrentArticleWindow, nullptr);
    const std::string text = f.State().Reading.CurrentArticleWindow->Editor->Text();
    EXPECT_NE(text.find("Subject: Article 57\r\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("\r\nBody line 000000006 of an article that never ends.\r\n"), std::string::npos);
    EXPECT_GT(text.size(), 60000u);
    NextCommandEndsTheSession(f);
    EXPECT_EQ(f.State().Reading.CurrentArticleWindow, nullptr);
  }
}

// Saved to a file, an article without end stops at the bound: no file is
// left, not even a part of one, and the disk is not filled.
TEST(EndlessReply, AnEndlessArticleSavedStopsAtItsBoundAndLeavesNoFile) {
  TConnectedApp f("endlessarticle");
  ASSERT_TRUE(f.Ready());
  testing_support::TTempDir here;
  const std::string name = here.File("ENDLESS.TXT");
  {
    testing_support::TScreenScript script(f.h.Driver);
    script.Set({{"Save to File?", "", {ui::kbAltY}},
                {"Save to file", name + "\r"},
                {"The article is longer than 64 MiB", "", {ui::kbEnter}}});
    news::LoadArticle(f.State(), 57, " 57 Article 57", f.h.App->Editing());
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(Contains(script.Screens.back(), "ENDLESS.TXT")) << script.Screens.back();
  }
  EXPECT_TRUE(std::filesystem::is_empty(here.Path())) << "neither the file nor a temporary one";
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
  ASSERT_NE(f.State().Reading.CurrentArticleWindow, nullptr) << "the window keeps what fitted";
  NextCommandEndsTheSession(f);
}

TEST(EndlessReply, TheOverviewAfterTheArticleLimitIsLeftWithEsc) {
  TConnectedApp f("endlessover", {"ravlok.peer.threads"});
  ASSERT_TRUE(f.Ready());
  Clock::time_point returned;
  {
    TEscWhileStreaming esc(f.h.Driver, {});
    f.State().NewsGroupsList->FocusItem(0);
    f.h.Driver.PushCommand(config::cmArticleList);
    f.h.Run();
    returned = Clock::now();
    EXPECT_TRUE(esc.Boxes.empty()) << esc.Boxes.front();
    ExpectLeftInTime(esc, returned);
  }
  // The list holds the articles up to the limit.
  ASSERT_TRUE(f.State().Reading.ArticleListOpen);
  EXPECT_GT(f.State().Reading.Articles->Count(), 0);
  EXPECT_TRUE(f.Peer.WaitForLog("C: OVER 1-8"));
  NextCommandEndsTheSession(f);
}

}  // namespace
