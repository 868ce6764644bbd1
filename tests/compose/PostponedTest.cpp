/*
 * Two tests, one on the text form alone and one on the whole program. The first turns a filled
 * article into text and parses that text again, comparing every byte of the text. The second puts
 * two article files on disk before the start, then plays keys into the dialog and keeps the screen
 * seen before each key, so the later checks can follow the steps one by one.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "PostponedFiles.h"
#include "compose/Postponed.h"
#include "config/Commands.h"
#include "net/server/LogWindow.h"
#include "support/AppHarness.h"
#include "support/ParamsSupport.h"
#include "ui/core/Keys.h"
#include "ui/editor/Terminal.h"

// The postponed article's file, and the Postponed Articles dialog without
// a news server: the count at start, Delete (asked first) and Cancel.
namespace {

using postponedtest::Kept;
using postponedtest::Logged;
using testing_support::TAppHarness;

TEST(PostponedFile, FieldsAndBodyGoAsPlainTextAndComeBack) {
  compose::TPostponed p;
  p.Date = "2027-01-02 16:31";
  p.Groups = "ravlok.test,ravlok.talk";
  // The CR and the LF each become one space, hence the two spaces in the expected text. A line end
  // kept here would turn the rest of the subject into a header line of its own.
  p.Subject = "Re: a subject\r\nInjected: header";
  p.Distribution = "world";
  p.References = "<a@x> <b@x>";
  p.InReplyTo = "<b@x>";
  p.MailTo = "ann@example.net";
  p.Supersedes = "<old@x>";
  // Only the first empty line ends the headers, so the header-like line stays in the body. CRLF is
  // stored as LF and comes back as CRLF, and the missing last line end is not added.
  p.Body = "First line.\r\n\r\nInjected: not a header\r\nlast, no line end";
  const std::string text = compose::PostponedText(p);
  EXPECT_EQ(text,
            "Date: 2027-01-02 16:31\nNewsgroups: ravlok.test,ravlok.talk\nSubject: Re: a subject  Injected: "
            "header\nDistribution: world\nReferences: <a@x> <b@x>\nIn-Reply-To: <b@x>\nTo: ann@example.net\n"
            "Supersedes: <old@x>\n\nFirst line.\n\nInjected: not a header\nlast, no line end");
  const compose::TPostponed back = compose::ParsePostponed(text);
  EXPECT_EQ(back.Groups, p.Groups);
  EXPECT_EQ(back.Subject, "Re: a subject  Injected: header");
  EXPECT_EQ(back.References, p.References);
  EXPECT_EQ(back.InReplyTo, p.InReplyTo);
  EXPECT_EQ(back.MailTo, p.MailTo);
  EXPECT_EQ(back.Supersedes, p.Supersedes);
  EXPECT_EQ(back.Body, p.Body);
  // A new article: no parent, an empty body.
  EXPECT_EQ(compose::ParsePostponed("Newsgroups: g\n\n").Body, "");
}

TEST(PostponedArticles, TheLogCountsThemAtStartAndDeleteAsksFirst) {
  TAppHarness h(100, 40);
  h.WriteCompleteParams();
  ASSERT_EQ(mkdir(h.Dir.File(compose::PostponedFolder).c_str(), 0700), 0);
  testing_support::WriteTestFile(
      h.Dir.File("POSTPONE/20270101-100000.TXT"),
      "Date: 2027-01-01 10:00\nNewsgroups: ravlok.test\nSubject: First kept\n\nOne.\n");
  testing_support::WriteTestFile(
      h.Dir.File("POSTPONE/20270102-100000.TXT"),
      "Date: 2027-01-02 10:00\nNewsgroups: ravlok.talk\nSubject: Second kept\n\nTwo.\n");
  h.Start();
  h.Run();
  EXPECT_TRUE(Logged(h, "--- 2 postponed articles"));

  // Delete, No: both stay; Delete, Yes: the first goes; Cancel ends.
  std::vector<std::string> screens;
  // The key is captured by value because the returned step runs after look has returned. The
  // screen is taken before the key is pushed: screens[1] is the question raised by the first
  // Alt+D, screens[4] the list left after Yes.
  auto look = [&](uint16_t key) {
    return [&, key] {
      screens.push_back(h.Driver.ScreenText());
      h.Driver.PushKey(key);
    };
  };
  h.Driver.PushCommand(config::cmPostponed);
  h.RunSteps({look(ui::kbAltD), look(ui::kbAltN), look(ui::kbAltD), look(ui::kbAltY), look(ui::kbEsc)});
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_NE(screens[0].find("2027-01-01 10:00 ravlok.test           First kept"), std::string::npos)
      << screens[0];
  EXPECT_NE(screens[0].find("2027-01-02 10:00 ravlok.talk           Second kept"), std::string::npos);
  EXPECT_NE(screens[1].find("Delete the postponed article"), std::string::npos) << screens[1];
  // One file left after both rounds shows that No deleted nothing and Yes deleted just one.
  EXPECT_EQ(Kept(h, false).size(), 1u);
  EXPECT_EQ(Kept(h, false), std::vector<std::string>{"20270102-100000.TXT"});
  EXPECT_NE(screens[4].find("Second kept"), std::string::npos);
  EXPECT_EQ(screens[4].find("First kept"), std::string::npos);
}

}  // namespace
