/*
 * Takes an article window through its two ways into a composition, quoting the article just read
 * or starting empty for the focused group, then posts the text and closes the window. The fixture
 * connects first, and both tests then share App.State: the compose calls fill its Reading fields,
 * PostArticle sends from them, and closing the window clears the flags. Results are checked on the
 * window, in the command set and in the lines the peer logged. Keys meant for a dialog must be
 * queued before PostArticle, because that call runs the dialog itself.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compose/FollowUp.h"
#include "compose/PostArticle.h"
#include "config/Commands.h"
#include "news/NewsGroupsWindow.h"
#include "news/ReadArticleFixture.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"

// Follow-up and compose on the article window, against the scripted peer
// that serves an article and takes a posted one.
namespace {

using namespace config;
using namespace std::chrono_literals;

bool Enabled(uint16_t command) { return ui::TView::CommandEnabled(command); }

// Gives one string for a whole set of commands, in the order asked, so that a failure shows all of
// them at once: with 133 enabled and 125 disabled, {133, 125} gives "133+ 125- ".
std::string CommandStates(std::initializer_list<uint16_t> commands) {
  std::string s;
  for (uint16_t c : commands) s += std::to_string(c) + (Enabled(c) ? "+ " : "- ");
  return s;
}

// Keeps what the client sent, without its "C: " mark, and drops the server's side. getline removes
// just the newline, so the exact comparisons in Has depend on a log without carriage returns.
std::vector<std::string> ClientLines(const nettest::TNntpPeer& peer) {
  std::vector<std::string> lines;
  std::istringstream in(peer.Log());
  for (std::string l; std::getline(in, l);)
    if (l.rfind("C: ", 0) == 0) lines.push_back(l.substr(3));
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Composing : ::testing::Test {
  // Has to stand before App, which is built from its address; members are also destroyed in
  // reverse order, so the peer outlives the application's connection.
  nettest::TNntpPeer Peer{"articlepost"};
  newstest::TReadingApp App{Peer.Server()};
  nettest::TReadTimeout Timeout{3000ms};

  void SetUp() override {
    ASSERT_TRUE(Peer.Started);
    App.Stored.Params.MailUser.Set("ada");
    news::Connect(App.State);
    ASSERT_TRUE(App.State.Session.Connected);
    // Takes the broadcast out before a test body starts, since the bodies later look at which
    // events are pending.
    App.TakeNewsGroupsBroadcast();
  }
  void Read(int number) {
    // A failed ASSERT here leaves this helper and not the test that called it, so the caller still
    // has to check that a window exists.
    ASSERT_TRUE(news::LoadArticle(App.State, number,
                                  " " + std::to_string(number) + " Article " + std::to_string(number),
                                  App.Editing()));
    App.H.Run();
  }
};

TEST_F(Composing, FollowUpTurnsTheReadingWindowIntoAQuotedComposition) {
  Read(7);
  news::TArticleWindow* window = App.Window();
  ASSERT_NE(window, nullptr);
  // Without this the later check that the window became writable would prove nothing.
  ASSERT_TRUE(window->ReadOnly());
  compose::FollowUp(App.State);
  App.H.Run();

  // Compares addresses: the window is converted in place, so the pointer taken before FollowUp
  // stays good for the rest of the test.
  EXPECT_EQ(App.Window(), window) << "the same window";
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_EQ(window->Palette, ui::TWindowPalette::Blue);
  EXPECT_EQ(window->HelpCtx, hcComposing);
  EXPECT_TRUE(App.State.Reading.FollowUpPrepared);
  EXPECT_EQ(
      CommandStates({cmScanGroups, cmFollowUp, cmReadNext, cmPasteFile, cmPost, cmEmail, cmSaveArticle}),
      "125- 131- 139- 116+ 133+ 142+ 138+ ");
  EXPECT_EQ(App.Lines(), (std::vector<std::string>{
                             "In Article <7@peer.example.net> \"Ann Reader <ann@example.net>\" says:",
                             "> First body line of article 7.",
                             "> .A line that began with a dot.",
                             "> Last body line.",
                             "> ",
                             "",
                             "",
                         }));
  // The cursor is at the end, on the last empty line, which is where the typed answer must land.
  EXPECT_EQ(window->Editor->CurPtr(), window->Editor->TextLength());
  EXPECT_FALSE(window->Editor->Modified);
  EXPECT_TRUE(window->Editor->GetState(ui::sfVisible));
  // Comes from the list line that Read built, " 7 Article 7", with the mark and number taken off
  // and "Re: " put in front.
  EXPECT_EQ(App.State.Reading.ComposeSubject, "Re: Article 7");
  EXPECT_EQ(App.State.Reading.ComposeGroups, "ravlok.test.read.peer");
  EXPECT_EQ(App.State.Reading.ParentMessageId, "<7@peer.example.net>");
  EXPECT_EQ(App.State.Reading.ParentReferences, "");
  EXPECT_EQ(App.State.Reading.MailToUser, "ann");
  EXPECT_EQ(App.State.Reading.MailToHost, "example.net");
  EXPECT_TRUE(App.H.Shows("In Article <7@peer.example.net>"));

  // Typed at the cursor, then posted with the dialog's defaults.
  App.H.Driver.PushText("My answer.");
  // Lets the editor take the text before the Enter keys are queued; otherwise those would be typed
  // into the composition too.
  App.H.Run();
  // Post in the dialog, then OK in the box that says it went.
  App.H.Driver.PushKey(ui::kbEnter);
  App.H.Driver.PushKey(ui::kbEnter);
  compose::PostArticle(App.State, window->Editor);
  // The peer logs 240 once it has taken the article; a copy of the log made earlier could lack the
  // last lines.
  ASSERT_TRUE(Peer.WaitForLog("S: 240"));
  const auto sent = ClientLines(Peer);
  EXPECT_TRUE(Has(sent, "Newsgroups: ravlok.test.read.peer"));
  EXPECT_TRUE(Has(sent, "References: <7@peer.example.net>")) << "no parent references: the parent alone";
  EXPECT_TRUE(Has(sent, "Subject: Re: Article 7"));
  EXPECT_TRUE(Has(sent, "> .A line that began with a dot.")) << "behind the quote mark, no dot to double";
  EXPECT_TRUE(Has(sent, "My answer."));
  // One attribution line, four quoted lines, one empty line and the answer make 7.
  EXPECT_TRUE(Has(sent, "Lines: 7"));

  // Closing the follow-up skips the article that was read.
  news::DestroyArticleWindow(App.State);
  EXPECT_FALSE(App.State.Reading.FollowUpPrepared);
  // Closing queues the skip as an event and does not carry it out, so it is still there to be
  // fetched.
  ASSERT_TRUE(App.H.App->HasPendingEvent());
  ui::TEvent event;
  App.H.App->GetProgramEvent(event);
  EXPECT_EQ(event.Message.Command, cmSkip);
}

TEST_F(Composing, ComposeOpensANewArticleForTheFocusedGroup) {
  App.Stored.Groups->Insert(std::make_unique<TGroupRec>("alt.test"));
  App.Stored.Groups->Insert(std::make_unique<TGroupRec>("ravlok.test"));
  news::OpenNewsGroupsWindow(App.State);
  // Items count from 0, so this is ravlok.test, the group expected in ComposeGroups below.
  App.State.NewsGroupsList->FocusItem(1);
  // Leftovers of an earlier composition: the fields start filled so that finding them empty shows
  // that ComposeNew cleared them.
  App.State.Reading.ComposeSubject = "old";
  App.State.Reading.ParentMessageId = "<old@x>";
  App.State.Reading.ParentReferences = " <older@x>";
  App.State.Reading.ParentFrom = "old@x";
  App.State.Reading.MailToUser = "me";
  App.State.Reading.MailToHost = "my.host";
  // Command states belong to TView as a whole, not to one window. Turning these on first makes the
  // minus signs below the work of ComposeNew.
  ui::TView::EnableCommands({cmScanGroups, cmRead, cmCompose, cmSkip, cmReadAll, cmUnread, cmUnreadAll});

  compose::ComposeNew(App.State);
  App.H.Run();
  news::TArticleWindow* window = App.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Title, "New Article");
  EXPECT_EQ(window->GetBounds(), App.H.App->Desktop->GetExtent());
  EXPECT_EQ(window->Number, 2);
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_EQ(window->Palette, ui::TWindowPalette::Blue);
  EXPECT_EQ(window->HelpCtx, hcComposing);
  EXPECT_EQ(window->Editor->Text(), "");
  EXPECT_FALSE(window->Editor->Modified);
  EXPECT_EQ(App.H.App->Desktop->Current, window);
  EXPECT_TRUE(App.State.Reading.ArticleWindowOpen);
  EXPECT_TRUE(App.State.Reading.NewArticleWindow);
  EXPECT_EQ(App.State.Reading.ComposeGroups, "ravlok.test");
  // ComposeGroups is left out because it is the one field here that takes a new value, from the
  // focused group.
  for (const std::string* field : {&App.State.Reading.ComposeSubject, &App.State.Reading.ParentMessageId,
                                   &App.State.Reading.ParentReferences, &App.State.Reading.ParentFrom,
                                   &App.State.Reading.MailToUser, &App.State.Reading.MailToHost})
    EXPECT_EQ(*field, "");
  EXPECT_EQ(
      CommandStates({cmScanGroups, cmRead, cmFollowUp, cmCompose, cmSkip, cmReadAll, cmUnread, cmUnreadAll,
                     cmReadNext, cmPasteFile, cmPost, cmSaveArticle, cmPrintArticle, cmEmail}),
      "125- 130- 131- 132- 134- 135- 136- 137- 139- 116+ 133+ 138+ 141+ 142+ ");

  // A second Compose while it is open changes nothing.
  compose::ComposeNew(App.State);
  EXPECT_EQ(App.Window(), window);

  // Posted with an empty subject default; closing it skips nothing.
  App.H.Driver.PushText("Fresh text.\r");
  App.H.Run();
  // Stays queued, with no Run after it, so it reaches the post dialog and not the editor.
  App.H.Driver.PushText("Subject one");
  // Post in the dialog, then OK in the box that says it went.
  App.H.Driver.PushKey(ui::kbEnter);
  App.H.Driver.PushKey(ui::kbEnter);
  compose::PostArticle(App.State, window->Editor);
  ASSERT_TRUE(Peer.WaitForLog("S: 240"));
  const auto sent = ClientLines(Peer);
  EXPECT_TRUE(Has(sent, "Newsgroups: ravlok.test"));
  EXPECT_TRUE(Has(sent, "Subject: Subject one"));
  EXPECT_TRUE(Has(sent, "Fresh text."));
  // rfind from position 0 gives 0 just when the line starts with the name. A new article has no
  // parent, so no such header may be sent.
  for (const auto& l : sent) EXPECT_NE(l.rfind("References:", 0), 0u) << l;

  news::DestroyArticleWindow(App.State);
  EXPECT_FALSE(App.State.Reading.ArticleWindowOpen);
  EXPECT_FALSE(App.State.Reading.NewArticleWindow);
  EXPECT_FALSE(App.H.App->HasPendingEvent()) << "no skip after a new article";
  // Read while the groups window is still open: scanning and composing are possible again, and the
  // commands that need a composition are off.
  EXPECT_EQ(CommandStates({cmScanGroups, cmCompose, cmPost, cmPasteFile, cmEmail}),
            "125+ 132+ 133- 116- 142- ");
  news::DestroyNewsGroupsWindow(App.State);
}

}  // namespace
