/*
 * Checks the text work behind a follow-up without a server or a running application: the subject
 * from a list line, the recipient from a From value, and QuoteArticle, which does the rest.
 * QuoteArticle reads the headers out of an editor into state.Reading, then replaces the editor's
 * text with an attribution, the quoted body and an empty line. Loaded supplies an editor in the
 * condition QuoteArticle expects, and most tests run a table of rows through these calls. Where
 * one state serves two calls, the second must clear what the first stored.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compose/FollowUp.h"
#include "news/SessionState.h"
#include "support/TextModeGuard.h"
#include "ui/editor/Editor.h"

using namespace compose;

namespace {

// QuoteArticle takes 19 lines off the end whatever they hold, so an article without this tail
// loses real text; the last test shows it.
const std::string Trailing = [] {
  std::string s;
  for (int i = 0; i < 19; ++i) s += "\r\n";
  return s;
}();

// What the editors made here share.
ui::TEditorShare Editors;

// An editor holding an article as reading leaves it.
std::unique_ptr<ui::TEditor> Loaded(const std::string& article) {
  auto editor = std::make_unique<ui::TEditor>(Editors, ui::TRect(0, 0, 80, 20), nullptr, nullptr, nullptr);
  editor->SetText(article + Trailing);
  // Set so that the later check for an unmodified editor proves QuoteArticle cleared the flag.
  editor->SetModified(true);
  return editor;
}

// The state a follow-up is prepared into, fresh for each case.
struct TQuoteState {
  // Must be declared before state, which is constructed from it.
  config::TStoredState stored;
  news::TNewsState state{stored};
};

// Repeats a whole string, as characters of several bytes need; std::string's own count repeats a
// single byte.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The mark, the number and one blank go, and "Re: " is added unless the rest already starts with
// it in some mix of case. With 90 letters, " 12 " uses 4 of the 80 places and 76 letters remain;
// "Re: " brings the result back to 80. The 30 CJK characters pass the first cut, 34 characters in
// all, but would need 94 bytes in the field, so 25 of them stay and the subject is 79 bytes long.
TEST(FollowUp, SubjectComesFromTheListLine) {
  struct {
    std::string listLine;
    std::string subject;
    const char* what;
  } rows[] = {
      {" 12 Re: hello", "Re: hello", "Re: kept"},
      {"*12 RE: hello", "RE: hello", "RE: kept as written"},
      {" 12 re: hello", "re: hello", "re: kept as written"},
      {" 12 Reply", "Re: Reply", "Re without colon and blank is no reply mark"},
      {" 12 Re:hello", "Re: Re:hello", "no blank after the colon"},
      {" 12 ", "Re: ", "an empty subject"},
      {" 12", "Re: ", "no blank after the number"},
      {" 7 two  blanks", "Re: two  blanks", "only the first blank after the number splits"},
      {" 12 " + std::string(90, 's'), "Re: " + std::string(76, 's'),
       "the list line is taken to 80, then cut to 80"},
      // Under a UTF-8 locale the list line counts characters, the subject
      // field bytes: a character that would not fit whole is left out.
      {" 12 Caf\xC3\xA9", "Re: Caf\xC3\xA9", "a decoded subject"},
      {" 12 " + Repeat("\xE6\x97\xA5", 30), "Re: " + Repeat("\xE6\x97\xA5", 25),
       "30 CJK characters: 25 fill 75 of the 76 bytes after Re:"},
  };
  // The rows with multi-byte text expect characters to be counted, so the mode must be set before
  // the first call.
  testing_support::TTextModeGuard mode(true);
  for (const auto& row : rows) EXPECT_EQ(FollowUpSubject(row.listLine), row.subject) << row.what;
}

// An address in angle brackets wins over one in the name before it, but quoted names and comments
// in parentheses are not searched. Without such brackets the bare address is taken, ending at a
// blank or a comma. If no @ is found, both parts stay empty.
TEST(FollowUp, RecipientIsTheAddressInTheFromValue) {
  struct {
    const char* from;
    const char* user;
    const char* host;
    const char* what;
  } rows[] = {
      {"ann@example.net", "ann", "example.net", "the bare address"},
      {"Ann Reader <ann@example.net>", "ann", "example.net", "name and address in angle brackets"},
      {"ann@example.net (Ann Reader)", "ann", "example.net", "address and name in parentheses"},
      {"Ann Reader", "", "", "no @: no recipient"},
      {"", "", "", "no From header"},
      {"<ann@example.net>", "ann", "example.net", "angle brackets alone"},
      {"\"bob@example.org\" <ann@example.net>", "ann", "example.net", "an address in the quoted name"},
      {"bob@example.org via the group <ann@example.net>", "ann", "example.net", "one in the bare name"},
      {"ann@example.net (Ann <bob@example.org>)", "ann", "example.net", "angle brackets in a comment"},
      {"Ann <ann@example.net>, Bob <bob@example.org>", "ann", "example.net", "of two, the first"},
      {"ann@example.net, bob@example.org", "ann", "example.net", "a comma ends the host"},
      {"Ann <news> <ann@example.net>", "ann", "example.net", "brackets without an @ are passed over"},
  };
  for (const auto& row : rows) {
    const TMailAddress a = MailAddressOf(row.from);
    EXPECT_EQ(a.User, row.user) << row.what;
    EXPECT_EQ(a.Host, row.host) << row.what;
  }
  // User and host are cut separately to 64 bytes: the split at the @ comes first, so an overlong
  // user does not spill into the host.
  const TMailAddress longOne = MailAddressOf(std::string(70, 'u') + "@" + std::string(70, 'h'));
  EXPECT_EQ(longOne.User, std::string(64, 'u'));
  EXPECT_EQ(longOne.Host, std::string(64, 'h'));
}

// A name must start its line, and exactly one blank after the colon is dropped; the rest is kept
// as it stands. Joining a folded header removes the line break but keeps the blank or tab that
// began the next line. The long Message-ID is cut to 80 bytes, "<" and 79 letters, and so loses
// its closing bracket.
TEST(FollowUp, ReferenceHeadersMatchInAnyCaseWithOneBlankAfterTheColon) {
  struct {
    std::string header;
    std::string messageId, references, groups, from;
    const char* what;
  } rows[] = {
      {"Message-ID: <a@x>", "<a@x>", "", "", "", "the usual form"},
      {"message-id: <a@x>", "<a@x>", "", "", "", "lower case"},
      {"Message-Id: <a@x>", "<a@x>", "", "", "", "mixed case"},
      {"Message-ID:<a@x>", "", "", "", "", "no blank after the colon: not taken"},
      {"Message-ID:  <a@x>", " <a@x>", "", "", "", "two blanks: the second is part of the value"},
      {"References: <r@x> <s@x>", "", "<r@x> <s@x>", "", "", "references as they stand"},
      {"NEWSGROUPS: comp.misc,alt.test", "", "", "comp.misc,alt.test", "", "newsgroups"},
      {"from: Ann <ann@x.net>", "", "", "", "Ann <ann@x.net>", "from"},
      {"X-From: Ann <ann@x.net>", "", "", "", "", "a header that only ends in From is not From"},
      {"Message-ID: <a@x>\r\nMessage-ID: <b@x>", "<b@x>", "", "", "",
       "a header twice leaves the later value"},
      {"References: <r@x>\r\n <s@x>\r\n\t<t@x>", "", "<r@x> <s@x>\t<t@x>", "", "",
       "a folded header is joined"},
      {"Subject: x\r\n <r@x>", "", "", "", "", "a continuation of another header is not References"},
      {"Message-ID: <" + std::string(100, 'm') + ">", "<" + std::string(79, 'm'), "", "", "",
       "cut to the field's length"},
  };
  for (const auto& row : rows) {
    // New for each row, so a value left by the row before cannot make this one pass.
    TQuoteState quote;
    // The row's header sits between another header and the empty line that ends the header block,
    // so rows carry no line break at their end.
    auto editor = Loaded("Subject: s\r\n" + row.header + "\r\n\r\nbody\r\n");
    QuoteArticle(quote.state, *editor, " 1 s");
    // All four fields are compared for each row, so a value stored in the wrong field fails as
    // well.
    EXPECT_EQ(quote.state.Reading.ParentMessageId, row.messageId) << row.what;
    EXPECT_EQ(quote.state.Reading.ParentReferences, row.references) << row.what;
    EXPECT_EQ(quote.state.Reading.ComposeGroups, row.groups) << row.what;
    EXPECT_EQ(quote.state.Reading.ParentFrom, row.from) << row.what;
  }
}

// What follows the last line break counts as a line too, which is where the closing "> " comes
// from: "Hi\r\nBye\r\n" gives three quoted lines, and an empty body gives one. An empty line and
// the cursor's line follow.
TEST(FollowUp, ArticleBecomesAQuotedReplyWithTheCursorOnAFreshLine) {
  // The Message-ID comes first here although the articles below have From first: the order of the
  // headers does not matter.
  const std::string attribution = "In Article <hi@x.net> \"Ann <ann@x.net>\" says:";
  struct {
    std::string article;
    std::string reply;
    const char* what;
  } rows[] = {
      {"From: Ann <ann@x.net>\r\nMessage-ID: <hi@x.net>\r\n\r\nHi\r\nBye\r\n",
       attribution + "\r\n> Hi\r\n> Bye\r\n> \r\n\r\n", "the Hi and Bye example: six lines"},
      {"From: Ann <ann@x.net>\r\nMessage-ID: <hi@x.net>\r\n\r\n", attribution + "\r\n> \r\n\r\n",
       "an empty body"},
      {"Subject: none\r\n\r\nText\r\n", "In Article  \"\" says:\r\n> Text\r\n> \r\n\r\n",
       "no Message-ID or From: empty parts"},
      {"From: Ann <ann@x.net>\r\nMessage-ID: <hi@x.net>\r\n\r\n\r\nafter a blank\r\n",
       attribution + "\r\n> \r\n> after a blank\r\n> \r\n\r\n", "empty body lines are quoted too"},
  };
  for (const auto& row : rows) {
    TQuoteState quote;
    auto editor = Loaded(row.article);
    QuoteArticle(quote.state, *editor, " 5 subject");
    // Compares the whole text, so a header or a trailing line left behind would show.
    EXPECT_EQ(editor->Text(), row.reply) << row.what;
    EXPECT_EQ(editor->CurPtr(), editor->TextLength()) << row.what;
    EXPECT_FALSE(editor->Modified) << row.what;
  }
}

TEST(FollowUp, FillsTheCompositionFields) {
  TQuoteState quote;
  // Values from before the follow-up, which the parent's author must replace.
  quote.state.Reading.MailToUser = "me";
  quote.state.Reading.MailToHost = "my.host";
  auto editor = Loaded(
      "Path: a!b\r\nFrom: bob@example.net (Bob)\r\nNewsgroups: ravlok.test\r\nSubject: Hello\r\n"
      "Message-ID: <p@example.net>\r\nReferences: <r@example.net>\r\n\r\nText\r\n");
  // The list line supplies the subject; the Subject header in the text is not what is tested here.
  // The leading * is dropped like a blank.
  QuoteArticle(quote.state, *editor, "*42 Hello");
  EXPECT_EQ(quote.state.Reading.ComposeSubject, "Re: Hello");
  EXPECT_EQ(quote.state.Reading.ComposeGroups, "ravlok.test");
  EXPECT_EQ(quote.state.Reading.ParentMessageId, "<p@example.net>");
  EXPECT_EQ(quote.state.Reading.ParentFrom, "bob@example.net (Bob)");
  EXPECT_EQ(quote.state.Reading.ParentReferences, "<r@example.net>");
  EXPECT_EQ(quote.state.Reading.MailToUser, "bob");
  EXPECT_EQ(quote.state.Reading.MailToHost, "example.net");

  // The next follow-up forgets what the last one found.
  auto bare = Loaded("Subject: x\r\n\r\nText\r\n");
  // Runs on the same state on purpose: this article has none of the headers that filled the fields
  // above.
  QuoteArticle(quote.state, *bare, " 43 x");
  EXPECT_EQ(quote.state.Reading.ComposeGroups, "");
  EXPECT_EQ(quote.state.Reading.ParentMessageId, "");
  EXPECT_EQ(quote.state.Reading.ParentReferences, "");
  EXPECT_EQ(quote.state.Reading.ParentFrom, "");
  // With no From there is no recipient, and the old one must not remain, or mail would be
  // addressed to the author of another article.
  EXPECT_EQ(quote.state.Reading.MailToUser, "");
  EXPECT_EQ(quote.state.Reading.MailToHost, "");
}

// Followup-To replaces the groups unless it is the word poster, and its value is kept in
// ParentFollowupTo in both cases. Reply-To goes before From when it holds an address.
TEST(FollowUp, FollowupToAndReplyToOfTheParentAreHonoured) {
  struct {
    std::string headers;
    const char* groups;
    const char* followupTo;
    const char* mailUser;
    const char* mailHost;
    const char* what;
  } rows[] = {
      {"Newsgroups: ravlok.test,ravlok.talk\r\nFollowup-To: ravlok.demo", "ravlok.demo", "ravlok.demo", "bob",
       "example.net", "Followup-To gives the groups"},
      {"Newsgroups: ravlok.test\r\nFollowup-To: poster", "ravlok.test", "poster", "bob", "example.net",
       "poster: the groups stay, the word is kept for the post"},
      {"Newsgroups: ravlok.test\r\nReply-To: Bob at home <bob@home.example.org>", "ravlok.test", "", "bob",
       "home.example.org", "Reply-To is where mail goes"},
      {"Newsgroups: ravlok.test\r\nReply-To: nobody", "ravlok.test", "", "bob", "example.net",
       "a Reply-To without an address: From"},
  };
  for (const auto& row : rows) {
    TQuoteState quote;
    auto editor =
        Loaded("From: Bob <bob@example.net>\r\n" + row.headers + "\r\nMessage-ID: <p@x>\r\n\r\nText\r\n");
    QuoteArticle(quote.state, *editor, " 1 s");
    EXPECT_EQ(quote.state.Reading.ComposeGroups, row.groups) << row.what;
    EXPECT_EQ(quote.state.Reading.ParentFollowupTo, row.followupTo) << row.what;
    EXPECT_EQ(quote.state.Reading.MailToUser, row.mailUser) << row.what;
    // The host is what tells the two sources apart, since the user is bob in From and in Reply-To
    // alike.
    EXPECT_EQ(quote.state.Reading.MailToHost, row.mailHost) << row.what;
  }
}

TEST(FollowUp, TextsThatAreNotAsReadingLeavesThem) {
  TQuoteState quote;
  // No empty line after the header: everything up to the first empty line
  // goes, here the first of the trailing lines.
  auto noBlank = Loaded("From: a@b\r\nbody one\r\nbody two\r\n");
  QuoteArticle(quote.state, *noBlank, " 1 s");
  EXPECT_EQ(quote.state.Reading.ParentFrom, "a@b");
  EXPECT_EQ(noBlank->Text(), "In Article  \"a@b\" says:\r\n> \r\n\r\n");

  // An article that did not fit (no trailing lines): its last 19 lines go.
  std::string text = "Subject: big\r\n\r\n";
  for (int i = 1; i <= 25; ++i) text += "line " + std::to_string(i) + "\r\n";
  // Built by hand because Loaded would add the trailing lines that this case must lack.
  auto cut = std::make_unique<ui::TEditor>(Editors, ui::TRect(0, 0, 80, 20), nullptr, nullptr, nullptr);
  cut->SetText(text);
  QuoteArticle(quote.state, *cut, " 1 big");
  // The From value a@b of the first article is gone although the state is the same one.
  std::string expected = "In Article  \"\" says:\r\n";
  for (int i = 1; i <= 6; ++i) expected += "> line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(cut->Text(), expected + "> \r\n\r\n");
}

}  // namespace
