#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReadArticleFixture.h"

// Reading against the scripted news peer: refusals, an article that comes
// late, and a server that stops mid-article.
namespace {

using namespace std::chrono_literals;

// The article every scenario of the peer serves (tests/peers/nntp_peer.py).
std::vector<std::string> PeerArticle(const std::string& Number) {
  return {"Path: news.example.net!not-for-mail",
          "From: Ann Reader <ann@example.net>",
          "Newsgroups: ravlok.test.read.peer",
          "Subject: Article " + Number,
          "Message-ID: <" + Number + "@peer.example.net>",
          "",
          "First body line of article " + Number + ".",
          ".A line that began with a dot.",
          "Last body line."};
}

struct TBox {
  std::string Expect;  // a text the box shows
  uint16_t Key;        // the key that answers it
};

struct TPeerCase {
  const char* What;
  const char* Scenario;
  std::vector<TBox> Boxes;          // every box that comes up, in order
  bool Window;                      // an article window was opened
  std::vector<std::string> Editor;  // then its article lines
};

const std::string Retry = "Retry?";

// The reader connected to a scenario of the peer, with the reading commands
// on and short waits.
struct TReaderOnPeer {
  explicit TReaderOnPeer(const char* Scenario) : Peer(Scenario), App(Peer.Server()) {}
  bool Connect() {
    if (!Peer.Started) return false;
    news::Connect(App.State);
    if (!App.State.Session.Connected || !App.TakeNewsGroupsBroadcast()) return false;
    ui::TView::EnableCommands({config::cmRead, config::cmSkip});
    return true;
  }
  nettest::TNntpPeer Peer;
  newstest::TReadingApp App;
  nettest::TReadTimeout Timeout{300ms};
};
const std::string Refused = "Error reading article text";

TEST(ReadArticlePeer, LoadsWhatTheServerSendsAndReportsWhatItRefuses) {
  const std::vector<std::string> Whole = PeerArticle("57");
  const std::vector<std::string> Half(Whole.begin(), Whole.begin() + 7);
  const TPeerCase Cases[] = {
      // 423: refused at once, without waiting for a time-out.
      {"no such article", "article423", {{Refused, ui::kbEnter}}, false, {}},
      // Silence mid-article: retrying waits again, giving up keeps what came.
      {"silence", "articlesilent", {{Retry, ui::kbAltY}, {Retry, ui::kbAltN}}, true, Half},
      // A hang-up mid-article: no retrying, the user is told, and the window
      // keeps what came (the session ends after the command).
      {"a close", "articleclose", {{"The news server closed the", ui::kbEnter}}, true, Half},
  };
  for (const TPeerCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TReaderOnPeer Reader(Case.Scenario);
    ASSERT_TRUE(Reader.Connect());
    auto& App = Reader.App;
    auto& Peer = Reader.Peer;

    size_t Shown = 0;
    App.H.Driver.SetStarvedHandler([&] {
      if (Shown >= Case.Boxes.size()) return false;
      const TBox& Box = Case.Boxes[Shown++];
      EXPECT_TRUE(App.H.Shows(Box.Expect)) << "box " << Shown << ":\n" << App.H.Driver.ScreenText();
      App.H.Driver.PushKey(Box.Key);
      return true;
    });
    const bool Opened = news::LoadArticle(App.State, 57, " 57 Article 57", App.Editing());
    App.H.Driver.SetStarvedHandler(nullptr);
    EXPECT_EQ(Shown, Case.Boxes.size());
    EXPECT_TRUE(Peer.WaitForLog("C: ARTICLE 57"));
    EXPECT_EQ(Opened, Case.Window);
    if (Case.Window) {
      EXPECT_EQ(App.ArticleLines(), Case.Editor);
    } else {
      EXPECT_EQ(App.Window(), nullptr);
      EXPECT_FALSE(App.State.Reading.ArticleWindowOpen);
      EXPECT_TRUE(ui::TView::CommandEnabled(config::cmRead)) << "the list stays as it was";
      EXPECT_FALSE(ui::TView::CommandEnabled(config::cmSaveArticle));
    }
  }
}

// An article given up mid-way leaves its rest on the connection; the next
// article is its own all the same: DATE brings the conversation back.
TEST(ReadArticlePeer, AnArticleGivenUpIsNeverTakenForTheNext) {
  const std::vector<std::string> Whole = PeerArticle("57");
  const std::vector<std::string> Half(Whole.begin(), Whole.begin() + 7);
  TReaderOnPeer Reader("articlelate");
  ASSERT_TRUE(Reader.Connect());
  auto& App = Reader.App;
  App.H.Driver.SetStarvedHandler([&] {
    if (!App.H.Shows(Retry)) return false;
    App.H.Driver.PushKey(ui::kbAltN);
    return true;
  });
  ASSERT_TRUE(news::LoadArticle(App.State, 57, " 57 Article 57", App.Editing()));
  App.H.Driver.SetStarvedHandler(nullptr);
  EXPECT_EQ(App.ArticleLines(), Half);
  EXPECT_FALSE(App.State.Session.Conn->InStep());
  news::DestroyArticleWindow(App.State);

  nettest::TReadTimeout Longer(3s);
  ASSERT_TRUE(news::LoadArticle(App.State, 58, " 58 Article 58", App.Editing()));
  EXPECT_EQ(App.ArticleLines(), PeerArticle("58"));
  EXPECT_TRUE(App.State.Session.Conn->InStep());
  const std::string Log = Reader.Peer.Log();
  EXPECT_NE(Log.find("C: DATE\nS: "), std::string::npos) << Log;
  EXPECT_LT(Log.find("C: DATE"), Log.find("C: ARTICLE 58")) << Log;
}

}  // namespace
