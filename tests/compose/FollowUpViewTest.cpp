#include <gtest/gtest.h>

#include <string>

#include "compose/FollowUp.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticleFixture.h"
#include "news/SessionState.h"

// A follow-up of an article shown as a view (headers hidden, a flowed
// body joined) works on the whole article.
namespace {

using namespace std::chrono_literals;

struct FollowUpView : testing::Test {
  newstest::TReadingApp App{"127.0.0.1"};
  nettest::TReadTimeout Timeout{2s};
  nettest::TSocketPair Pair;
  void SetUp() override {
    ASSERT_NE(Pair.Handle, 0);
    App.State.Session.Conn->SetHooks(&App.State.Session.Hooks);
    App.State.Session.Conn->Adopt(Pair.Handle);
    Pair.Handle = 0;  // the session's connection closes it
  }
  void Read(const std::string& article) {
    ASSERT_TRUE(Pair.Send("220 57 <57@example.net> article\r\n" + article + ".\r\n"));
    ASSERT_TRUE(news::LoadArticle(App.State, 57, " 57 Flowed", App.Editing()));
    App.H.Run();
    ASSERT_NE(App.State.Reading.CurrentArticleWindow, nullptr);
  }
};

TEST_F(FollowUpView, HiddenHeadersStillGiveTheReferencesAndTheQuoteIsJoined) {
  Read(
      "Path: news.example.net!not-for-mail\r\n"
      "From: Ann <ann@example.net>\r\n"
      "Newsgroups: ravlok.test,ravlok.talk\r\n"
      "Followup-To: ravlok.talk\r\n"
      "Subject: Flowed\r\n"
      "Message-ID: <57@example.net>\r\n"
      "References: <55@example.net> <56@example.net>\r\n"
      "Content-Type: text/plain; format=flowed\r\n"
      "\r\n"
      "One paragraph \r\n"
      "in two lines.\r\n");
  ASSERT_FALSE(App.H.Shows("Message-ID:"));
  ASSERT_FALSE(App.H.Shows("References:"));
  compose::FollowUp(App.State);
  App.H.Run();
  EXPECT_EQ(App.State.Reading.ParentMessageId, "<57@example.net>");
  EXPECT_EQ(App.State.Reading.ParentReferences, "<55@example.net> <56@example.net>");
  EXPECT_EQ(App.State.Reading.ParentFrom, "Ann <ann@example.net>");
  // Followup-To, hidden too, chooses the groups.
  EXPECT_EQ(App.State.Reading.ComposeGroups, "ravlok.talk");
  const std::string text = App.State.Reading.CurrentArticleWindow->Editor->Text();
  EXPECT_NE(text.find("> One paragraph in two lines.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("> in two lines."), std::string::npos) << text;
  // The composition is not a view: no wrapping, and Save writes what it holds.
  EXPECT_FALSE(App.State.Reading.CurrentArticleWindow->Editor->Wrap());
  EXPECT_EQ(App.State.Reading.CurrentArticleWindow->Editor->SavedText(), text);
}

}  // namespace
