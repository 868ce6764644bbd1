#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "MailFixture.h"
#include "PostponedFiles.h"
#include "compose/MailArticle.h"
#include "news/ArticleWindow.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/DemoInn.h"
#include "sys/Clock.h"
#include "ui/core/Keys.h"
#include "ui/editor/Editor.h"

// Mailing from the whole application, as a person does it: against the
// real news server, a follow-up of an article whose author is at the
// loopback address of the real SMTP server, mailed with Alt-M.
namespace {

using namespace std::chrono_literals;
using testing_support::TAppHarness;

// tests/inn/mail.py, once per test program: 0 ready, 2 no server or not
// allowed to make the group, anything else a failure.
int PostTestArticles() {
  static const int status = [] {
    const std::string command = "python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/mail.py";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
  }();
  return status;
}

// The text after label on its screen row, up to the dialog's frame,
// without the blanks around it.
std::string FieldOnRow(const std::string& screen, const std::string& label) {
  const size_t at = screen.find(label);
  if (at == std::string::npos) return "<no " + label + ">";
  std::string rest = screen.substr(at + label.size(), screen.find('\n', at) - at - label.size());
  rest = rest.substr(0, rest.find("\u2551"));
  const size_t first = rest.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return rest.substr(first, rest.find_last_not_of(' ') - first + 1);
}

const sys::TDateTime ThirdOfJanuary{2026, 1, 3, 9, 5, 7};

TEST(MailArticleInn, AFollowUpMailedToItsAuthorArrivesAsWritten) {
  if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
  const int posted = PostTestArticles();
  if (posted == 2) GTEST_SKIP() << "the mail test group is missing and making it needs root";
  ASSERT_EQ(posted, 0) << "tests/inn/mail.py failed";
  mailtest::TSmtpStore store(mailtest::AppStoreAddress);
  if (!store.Ready) GTEST_SKIP() << store.Why;

  TAppHarness h;
  sys::TClockOverride clock([] { return ThirdOfJanuary; });
  h.WriteCompleteParams(std::string(nettest::DemoInnHost) + ":" + std::to_string(nettest::DemoInnPort));
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.SIG"), "Ada\r\n.sig line\r\n");
  h.Start();
  std::string dialogScreen;
  h.Driver.PushKey(ui::kbCtrlHome);
  h.RunSteps({
      // The news-groups window is up: subscribe to the mail group.
      [&] { h.Driver.PushKey(ui::kbCtrlIns); },
      [&] {
        ASSERT_TRUE(h.Shows("Group Name"));
        h.Driver.PushText("ravlok.test.mail.list");
        h.Driver.PushKey(ui::kbEnter);
      },
  });
  ASSERT_TRUE(h.State().Session.Connected);
  // Open the group, read its first article and follow it up.
  h.Driver.PushKey(ui::kbEnter);
  h.Run();
  ASSERT_TRUE(h.State().Reading.ArticleListOpen);
  h.Driver.PushKey(ui::kbEnter);
  h.Run();
  ASSERT_NE(h.State().Reading.CurrentArticleWindow, nullptr);
  ASSERT_TRUE(h.Shows("The engine runs.")) << h.Driver.ScreenText();
  h.Driver.PushKey(ui::kbAltF);
  h.Run();
  ASSERT_TRUE(h.State().Reading.FollowUpPrepared);
  // Two paragraphs, a line of one dot, and a last line without Enter.
  h.Driver.PushText("First paragraph.\r\rSecond paragraph.\r.\rLast line");
  h.Run();
  const std::string composed = h.State().Reading.CurrentArticleWindow->Editor->Text();

  nettest::TReadTimeout timeout{5000ms};
  h.Driver.PushKey(ui::kbAltM);
  h.RunSteps({[&] {
    dialogScreen = h.Driver.ScreenText();
    h.Driver.PushKey(ui::kbEnter);
  }});

  // The dialog offered the author's address and the follow-up's subject.
  EXPECT_NE(dialogScreen.find("EMail Article"), std::string::npos) << dialogScreen;
  EXPECT_EQ(FieldOnRow(dialogScreen, "To EMail ID"), "ann") << dialogScreen;
  EXPECT_EQ(FieldOnRow(dialogScreen, "At Host"), "127.0.0.29") << dialogScreen;
  EXPECT_EQ(FieldOnRow(dialogScreen, "Subject"), "Re: Engines by mail") << dialogScreen;

  const std::string host = h.State().Session.LocalHostName;
  // The Message-ID's random part and counter differ from run to run.
  const std::string message = std::regex_replace(
      store.Message(1), std::regex("<20260103090507\\.[0-9a-f]{16}\\.[0-9]+\\.ada@example\\.net>"), "<ID>");
  EXPECT_EQ(message,
            "From: ada@example.net  (Ada Lovelace)\r\n"
            "Subject: Re: Engines by mail\r\n"
            "Date: Sat, 03 Jan 2026 09:05:07 +0000\r\n"
            "Message-ID: <ID>\r\n"
            "User-Agent: Ravlok/1.0 (Linux)\r\n"
            "\r\n"
            "In Article <mail.1@mail.ravlok.example.net> \"Ann Author <ann@127.0.0.29>\" says:\r\n"
            "> The engine runs.\r\n"
            "> \r\n"
            "> It needs coal.\r\n"
            "> \r\n"
            "\r\n"
            "First paragraph.\r\n"
            "\r\n"
            "Second paragraph.\r\n"
            ".\r\n"
            "Last line\r\n"
            "\r\n"
            "Ada\r\n"
            ".sig line\r\n");
  EXPECT_NE(store.Envelope(1).find("\"rcpt_tos\": [\"ann@127.0.0.29\"]"), std::string::npos)
      << store.Envelope(1);
  // No box, nothing changed in the composition; back on the news
  // connection.
  EXPECT_FALSE(h.Shows("Error"));
  EXPECT_FALSE(h.Shows(compose::SendingText));
  ASSERT_NE(h.State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_EQ(h.State().Reading.CurrentArticleWindow->Editor->Text(), composed);
  EXPECT_TRUE(h.State().Session.Conn->IsOpen());

  // The news connection still answers: close the follow-up, read the next
  // article.
  h.Driver.PushKey(ui::kbF3);
  h.Run();
  EXPECT_TRUE(postponedtest::Kept(h).empty()) << "mailed, it is not kept";
  h.Driver.PushKey(ui::kbEnter);
  h.Run();
  EXPECT_TRUE(h.Shows("The article read after mailing.")) << h.Driver.ScreenText();
}

}  // namespace
