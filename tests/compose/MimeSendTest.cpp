/*
 * Checks when text is sent as MIME and what header lines a post or a mail then gets, with no
 * server involved. One test runs a table of texts through the decision alone, under a locale mode
 * set for each row. The others take accented settings from a shared fixture, build a header and
 * pass it through a helper that checks the raw lines before it unfolds and decodes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "compose/ArticleText.h"
#include "compose/MailArticle.h"
#include "compose/PostArticle.h"
#include "config/StoredState.h"
#include "mime/Charset.h"
#include "mime/HeaderWords.h"
#include "news/SessionState.h"
#include "support/TextModeGuard.h"

// Text that is not ASCII goes out as MIME: UTF-8 in 8 bits, the header
// values that are not ASCII as encoded words; ASCII text goes as it always
// did.
namespace {

using testing_support::TTextModeGuard;

TEST(MimeSend, OnlyUtf8TextThatIsNotAsciiGoesAsMime) {
  struct Row {
    const char* What;
    bool Utf8Locale;
    std::vector<std::string_view> Texts;
    bool Mime;
  };
  // A single text that is not ASCII makes the whole message MIME. In "caf\x82" the last byte is a
  // continuation byte with no lead byte, so the text is not UTF-8; \xC3\xA9 is one whole
  // character.
  const Row rows[] = {
      {"all ASCII goes as it always did", true, {"Re: lunch", "Ada Lovelace", "See you."}, false},
      {"an accented body line", true, {"Re: lunch", "Ada", "Merci, c'est d\xC3\xA9licieux."}, true},
      {"a name that is not ASCII", true, {"Re: lunch", "Jos\xC3\xA9", "See you."}, true},
      {"bytes that are not UTF-8 go as they are", true, {"Re: lunch", "caf\x82"}, false},
      {"under a locale that is not UTF-8 every byte goes as it is", false, {"Re: caf\xC3\xA9"}, false},
  };
  for (const Row& r : rows) {
    TTextModeGuard mode(r.Utf8Locale);
    EXPECT_EQ(compose::SendsAsMime(r.Texts), r.Mime) << r.What;
  }
}

// Each line ASCII within 78 characters, and the fields as a reader decodes
// them.
std::vector<std::string> Decoded(const std::vector<std::string>& lines) {
  std::vector<std::string> fields;
  for (const std::string& line : lines) {
    // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(mime::IsAscii(line)) << line;
    EXPECT_LE(line.size(), mime::FoldWidth) << line;
    // A leading space marks a folded line: "Subject: a" and " b" become one field, "Subject: a\r\n
    // b".
    if (!line.empty() && line[0] == ' ' && !fields.empty())
      fields.back() += "\r\n" + line;
    else
      fields.push_back(line);
  }
  for (std::string& field : fields) {
    // Splits at the first ": ", which each field must have. "Distribution: " has it at 12, so the
    // value starts at 14, the string's end, and is empty.
    const size_t colon = field.find(": ");
    field = field.substr(0, colon + 2) + mime::DecodeHeader(field.substr(colon + 2));
  }
  return fields;
}

struct MimeSendParams : testing::Test {
  void SetUp() override {
    stored.Params = config::NewParams();
    stored.Params.UserName.Set("Jos\xC3\xA9 M\xC3\xBCller");
    stored.Params.Organization.Set("Caf\xC3\xA9 des Sciences");
    stored.Params.MailUser.Set("jose");
    stored.Params.MailHost.Set("example.net");
    stored.Params.TimeZone.Set("GMT");
    state.Session.LocalHostName = "pc.example.net";
  }
  config::TStoredState stored;
  // Built on stored, so it must be declared after it. SetUp fills stored later, and the post test
  // expects those values through state.
  news::TNewsState state{stored};
  TTextModeGuard Mode{true};
};

TEST_F(MimeSendParams, APostGetsTheMimeHeaderAndEncodedWords) {
  compose::TPostDialogRec fields{};
  fields.Groups.Set("ravlok.test");
  fields.Subject.Set("Re: Caf\xC3\xA9 cr\xC3\xA8me");
  const sys::TDateTime when{2026, 1, 3, 9, 5, 7};
  const std::vector<std::string> body{"Merci, c'est d\xC3\xA9licieux."};
  ASSERT_TRUE(compose::PostsAsMime(stored, fields, body));
  const compose::TPostIdentity identity{"<20260103090507.1.jose@example.net>", "", "", ""};
  EXPECT_EQ(Decoded(compose::PostHeaderLines(state, fields, when, identity, 1, true)),
            (std::vector<std::string>{
                "Path: pc.example.net", "Newsgroups: ravlok.test",
                "From: jose@example.net  (Jos\xC3\xA9 M\xC3\xBCller)",
                "Subject: Re: Caf\xC3\xA9 cr\xC3\xA8me", "Date: Sat, 03 Jan 2026 09:05:07 +0000",
                "Organization: Caf\xC3\xA9 des Sciences", "Message-ID: <20260103090507.1.jose@example.net>",
                "Distribution: ", "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
                "Content-Transfer-Encoding: 8bit", "User-Agent: Ravlok/1.0 (Linux)", "Lines: 1"}));
  // The words that are ASCII stay readable.
  const std::vector<std::string> lines = compose::PostHeaderLines(state, fields, when, identity, 1, true);
  // Index 3 is Subject only while Path, Newsgroups and From take one line each. Inside the encoded
  // word a space is written as _ and the byte C3 as =C3.
  EXPECT_EQ(lines[3], "Subject: Re: =?UTF-8?Q?Caf=C3=A9_cr=C3=A8me?=");
}

TEST_F(MimeSendParams, AMailGoesAsMimeOnlyWhenItsTextIsNotAscii) {
  // The fixture's accented name would make even the plain mail MIME. The organization stays
  // accented, so the plain case also shows that it does not count for mail.
  stored.Params.UserName.Set("Ada");
  const compose::TMailText plain = compose::MailText(stored, "Re: lunch", "See you.\r\n");
  for (const std::string& line : plain.Header) EXPECT_EQ(line.find("MIME"), std::string::npos) << line;
  const compose::TMailText accented = compose::MailText(stored, "Re: lunch", "\xC3\x80 bient\xC3\xB4t.\r\n");
  const std::vector<std::string> fields = Decoded(accented.Header);
  EXPECT_NE(std::find(fields.begin(), fields.end(), "Content-Type: text/plain; charset=UTF-8"), fields.end());
  EXPECT_NE(std::find(fields.begin(), fields.end(), "Content-Transfer-Encoding: 8bit"), fields.end());
  // The body keeps its raw UTF-8 bytes; only its line end is taken off.
  EXPECT_EQ(accented.Lines, (std::vector<std::string>{"\xC3\x80 bient\xC3\xB4t."}));
}

}  // namespace
