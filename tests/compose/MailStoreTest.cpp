#include <gtest/gtest.h>

#include <regex>

#include "MailFixture.h"
#include "compose/MailArticle.h"
#include "sys/Clock.h"

// Mail as a real SMTP server (aiosmtpd) stores it: the header, the body as
// the user wrote it and the signature, and the envelope.
namespace {

using namespace std::chrono_literals;
using mailtest::TMailSession;
using mailtest::TSmtpStore;

const sys::TDateTime ThirdOfJanuary{2026, 1, 3, 9, 5, 7};

TEST(MailStore, TheMessageArrivesAsWrittenWithItsHeaderAndSignature) {
  TSmtpStore store(mailtest::StoreAddress);
  if (!store.Ready) GTEST_SKIP() << store.Why;
  nettest::TNntpPeer news("greet200");
  ASSERT_TRUE(news.Started) << "the news peer could not listen";
  TMailSession app(news.Server());
  ASSERT_TRUE(app.Connect());
  nettest::TReadTimeout timeout{5000ms};
  sys::TClockOverride clock([] { return ThirdOfJanuary; });
  app.State.Stored.SignatureLines[0] = "Ada";
  app.State.Stored.SignatureLines[1] = "";
  app.State.Stored.SignatureLines[2] = ".plan: engines";
  app.State.Stored.SignatureCount = 3;
  const std::string host = app.State.Session.LocalHostName;

  // Paragraphs, a line of one dot, one of two, and a last line without
  // its Enter.
  const std::string body = "Hello Bob,\r\n\r\nSecond paragraph.\r\n.\r\n..two\r\nNo line end";
  const compose::TMailResult result = compose::SendMail(
      app.State, "bob", mailtest::StoreAddress, compose::MailText(app.State.Stored, "Re: Engines", body));
  EXPECT_TRUE(result.Sent) << result.Message;

  // The Message-ID's random part and counter differ from run to run.
  const std::string message = std::regex_replace(
      store.Message(1), std::regex("<20260103090507\\.[0-9a-f]{16}\\.[0-9]+\\.ada@example\\.net>"), "<ID>");
  EXPECT_EQ(message,
            "From: ada@example.net  (Ada Lovelace)\r\n"
            "Subject: Re: Engines\r\n"
            "Date: Sat, 03 Jan 2026 09:05:07 +0000\r\n"
            "Message-ID: <ID>\r\n"
            "User-Agent: Ravlok/1.0 (Linux)\r\n"
            "\r\n"
            "Hello Bob,\r\n"
            "\r\n"
            "Second paragraph.\r\n"
            ".\r\n"
            "..two\r\n"
            "No line end\r\n"
            "\r\n"
            "Ada\r\n"
            "\r\n"
            ".plan: engines\r\n");
  EXPECT_EQ(store.Envelope(1), "{\"helo\": \"" + host +
                                   "\", \"mail_from\": \"ada@example.net\", \"rcpt_tos\": "
                                   "[\"bob@127.0.0.25\"]}");

  // Mailing again works, now without a name and without a signature.
  app.State.Stored.Params.UserName.Set("");
  app.State.Stored.SignatureCount = 0;
  EXPECT_TRUE(compose::SendMail(app.State, "carol", mailtest::StoreAddress,
                                compose::MailText(app.State.Stored, "Second", "Hi\r\n"))
                  .Sent);
  const std::string second = store.Message(2);
  EXPECT_EQ(second.substr(0, second.find("\r\n")), "From: ada@example.net");
  EXPECT_EQ(second.substr(second.find("\r\n\r\n")), "\r\n\r\nHi\r\n");
  EXPECT_EQ(store.Count(), 2);

  EXPECT_TRUE(app.State.Session.Conn->IsOpen());
  EXPECT_EQ(app.NewsAnswer().substr(0, 4), "200 ");
}

}  // namespace
