/*
 * Drives the program by queued keys and commands and checks both the screen and what the peer
 * received. The steps build on each other: connecting makes the list reachable, the list supplies
 * the group, and the open article window is what the paste, ROT-13 and posting steps work on.
 * ClientLines and PostedBody then reduce the peer's log to the lines sent and to the article's
 * body.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/NewsApp.h"
#include "config/Commands.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/NetTestSupport.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"

// A new article through the whole program against the scripted peer: the
// group's list, Alt-C, typing, Paste File and ROT-13 from their commands,
// Alt-O and Post; closing the window leaves the list as it was.
namespace {

using namespace config;
using namespace std::chrono_literals;

// Keeps the client's side of the log and cuts off the three-character mark. An empty line that was
// sent stays in the result as "", which PostedBody needs to find the end of the header.
std::vector<std::string> ClientLines(const nettest::TNntpPeer& peer) {
  std::vector<std::string> lines;
  std::istringstream in(peer.Log());
  for (std::string l; std::getline(in, l);)
    if (l.rfind("C: ", 0) == 0) lines.push_back(l.substr(3));
  return lines;
}

// The lines after the header block of the one article posted.
std::vector<std::string> PostedBody(const std::vector<std::string>& sent) {
  // Each search starts where the one before it ended, so an empty line or a dot from earlier
  // traffic is not taken for the article's. If there is no closing dot, the result runs to the end
  // of the log.
  auto post = std::find(sent.begin(), sent.end(), "POST");
  if (post == sent.end()) return {};
  auto blank = std::find(post, sent.end(), "");
  auto dot = std::find(blank, sent.end(), ".");
  if (blank == sent.end()) return {};
  return {blank + 1, dot};
}

TEST(ComposeApp, NewArticleWithAPastedFileIsPostedToTheListedGroup) {
  nettest::TNntpPeer peer("articlespost");
  ASSERT_TRUE(peer.Started);
  nettest::TReadTimeout timeout{3000ms};
  testing_support::TAppHarness h(80, 25);
  h.WriteCompleteParams(peer.Server());
  testing_support::WriteTestFile(h.Dir.File("quote.txt"), "Pasted line.\r\n");
  h.Start();
  h.Driver.PushCommand(cmConnect);
  h.Run();
  ASSERT_TRUE(h.State().Session.Connected);
  h.Driver.PushKey(ui::kbCtrlIns);
  h.Driver.PushText("ravlok.peer.list");
  h.Driver.PushKey(ui::kbEnter);
  h.Run();
  h.Driver.PushKey(ui::kbEnter);  // Select
  h.Run();
  ASSERT_TRUE(h.State().Reading.ArticleListOpen);
  ASSERT_NE(h.State().Reading.ArticleListDialog, nullptr);
  // Remembered so that the end of the test can show that composing did not move the list's focus.
  const int focused = news::FocusedArticleIndex(h.State());

  h.Driver.PushKey(ui::kbAltC);
  h.Run();
  news::TArticleWindow* window = h.State().Reading.CurrentArticleWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Title, "New Article");
  EXPECT_TRUE(h.Shows("New Article"));
  EXPECT_NE(h.StatusRow().find("Alt-O Post"), std::string::npos) << h.StatusRow();
  EXPECT_TRUE(h.State().Reading.ArticleListDialog->GetState(ui::sfDisabled));
  EXPECT_EQ(h.State().Reading.ComposeGroups, "ravlok.peer.list");

  h.Driver.PushText("Paragraph one.\r\rParagraph two.\r");
  // The file name can be typed only while the dialog is open, so it has a step of its own after
  // the command.
  h.RunSteps({[&] { h.Driver.PushCommand(cmPasteFile); },
              [&] {
                EXPECT_TRUE(h.Shows("Paste File"));
                h.Driver.PushText("quote.txt");
                h.Driver.PushKey(ui::kbEnter);
              }});
  EXPECT_EQ(window->Editor->Text(), "Paragraph one.\r\n\r\nParagraph two.\r\nPasted line.\r\n");
  // Only the pasted line is turned, P to C and a to n, and the result lands in the clip window.
  // The editor keeps its plain text, as the posted body shows further down.
  h.Driver.PushCommand(cmRot13);
  h.Run();
  ASSERT_NE(h.App->ClipWindow, nullptr);
  EXPECT_EQ(h.App->ClipWindow->Editor->Text(), "Cnfgrq yvar.\r\n");

  std::string dialog, posted;
  // The screen is copied inside the steps because both dialogs are closed again by the time the
  // checks run.
  h.RunSteps({[&] { h.Driver.PushKey(ui::kbAltO); },
              [&] {
                dialog = h.Driver.ScreenText();
                h.Driver.PushText("New thread");
                h.Driver.PushKey(ui::kbEnter);
              },
              [&] {
                posted = h.Driver.ScreenText();
                h.Driver.PushKey(ui::kbEnter);
              }});
  EXPECT_NE(posted.find("The article was posted to"), std::string::npos) << posted;
  EXPECT_NE(dialog.find("Post Article"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("ravlok.peer.list"), std::string::npos) << dialog;
  // 240 is the NNTP reply for an article received. The log is read after it has arrived, so the
  // whole article is in there.
  ASSERT_TRUE(peer.WaitForLog("S: 240"));
  const auto sent = ClientLines(peer);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "Newsgroups: ravlok.peer.list"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "Subject: New thread"), sent.end());
  for (const auto& l : sent) EXPECT_NE(l.rfind("References:", 0), 0u) << l;
  // The line end after the pasted line adds no empty line at the end, and the one empty line typed
  // between the paragraphs does not end the body early.
  EXPECT_EQ(PostedBody(sent),
            (std::vector<std::string>{"Paragraph one.", "", "Paragraph two.", "Pasted line."}));
  EXPECT_FALSE(h.Shows("Posting failed"));

  // Closing the new article skips nothing and gives the list back.
  h.Driver.PushKey(ui::kbF3);
  h.Run();
  EXPECT_EQ(h.State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_FALSE(h.State().Reading.ArticleListDialog->GetState(ui::sfDisabled));
  EXPECT_EQ(news::FocusedArticleIndex(h.State()), focused);
  EXPECT_FALSE(news::FocusedArticle(h.State())->IsRead());
  // With the article window gone there is nothing to post or paste into, so both commands must be
  // off again.
  EXPECT_FALSE(ui::TView::CommandEnabled(cmPost));
  EXPECT_FALSE(ui::TView::CommandEnabled(cmPasteFile));
}

}  // namespace
