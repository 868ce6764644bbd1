/*
 * Decides from an article's own header whether the user may take it back. HeadLinesOf unfolds the
 * lines above the first empty one, HeadOf picks the needed fields from them, and RefusalFor
 * compares the From address with the stored mail user and host. An empty refusal means the article
 * may be taken back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/CancelArticle.h"
#include "config/StoredState.h"

// Which articles Cancel and Supersede may take back: the header read from
// an article's text, and whether its From is the user's own.
namespace {

using compose::TArticleHead;

TEST(CancelArticle, HeadIsReadFromTheTopOfTheText) {
  const std::string text =
      "From: Ada <ada@example.net>\r\n"
      "newsgroups: ravlok.test,\r\n"
      "\travlok.talk\r\n"
      "Subject: Hello\r\n"
      "Message-ID:  <1@example.net>  \r\n"
      "Subject: a second one\r\n"
      "\r\n"
      "Message-ID: <in.the.body@example.net>\r\n";
  const std::vector<std::string> lines = compose::HeadLinesOf(text);
  EXPECT_EQ(lines.size(), 5u) << "the folded line joined, the body left out";
  const TArticleHead head = compose::HeadOf(lines);
  EXPECT_EQ(head.From, "Ada <ada@example.net>");
  // Unfolding removes the line end but keeps the tab that began the next line. The field is found
  // although its name is written in lower case.
  EXPECT_EQ(head.Newsgroups, "ravlok.test,\travlok.talk");
  EXPECT_EQ(head.Subject, "Hello") << "the first of two";
  EXPECT_EQ(head.MessageId, "<1@example.net>");

  struct {
    const char* line;
    const char* id;
    const char* what;
  } rows[] = {
      {"Message-ID: <2@example.net> (a comment)", "<2@example.net>", "text after the id"},
      {"Message-ID: <3@example.net> <4@example.net>", "<3@example.net> <4@example.net>",
       "two ids: kept whole"},
      {"Message-ID: none", "none", "no id: kept as it came"},
  };
  // Text after a single id is dropped, but two ids stay together. That keeps the value
  // recognisable as bad, and RefusalFor then turns it down instead of acting on the first id.
  for (const auto& row : rows) EXPECT_EQ(compose::HeadOf({row.line}).MessageId, row.id) << row.what;
}

TEST(CancelArticle, OnlyTheUsersOwnArticleMayBeTakenBack) {
  config::TStoredState stored;
  stored.Params.MailUser.Set("ada");
  stored.Params.MailHost.Set("example.net");
  struct {
    const char* from;
    const char* messageId;
    const char* newsgroups;
    const char* refusal;  // a part of it, or nullptr when it may be
    const char* what;
  } rows[] = {
      {"ada@example.net (Ada)", "<1@x.example>", "ravlok.test", nullptr, "the user's address"},
      {"Ada <ada@EXAMPLE.net>", "<1@x.example>", "ravlok.test", nullptr, "the host in any case"},
      {"Ada <Ada@example.net>", "<1@x.example>", "ravlok.test", "not from you", "the user part as it is"},
      {"bob@example.net", "<1@x.example>", "ravlok.test", "bob@example.net, not from you", "another user"},
      {"ada@example.net.evil.example", "<1@x.example>", "ravlok.test", "not from you", "a longer host"},
      {"\"ada@example.net\" <mallory@example.org>", "<1@x.example>", "ravlok.test", "not from you",
       "the user's address in another's name"},
      {"ada@example.net via the group <mallory@example.org>", "<1@x.example>", "ravlok.test", "not from you",
       "and in a bare name"},
      {"", "<1@x.example>", "ravlok.test", "nobody named", "no From"},
      {"ada@example.net", "", "ravlok.test", "no Message-ID", "no id"},
      {"ada@example.net", "<1@x.example> <2@x.example>", "ravlok.test", "no Message-ID", "two ids"},
      {"ada@example.net", "<1@x.example>", "", "names no newsgroups", "no groups"},
  };
  // The address must match as a whole, since a prefix test would accept the longer host. When
  // there are angle brackets, the address inside them counts, not one that appears in the display
  // name.
  for (const auto& row : rows) {
    TArticleHead head;
    head.From = row.from;
    head.MessageId = row.messageId;
    head.Newsgroups = row.newsgroups;
    const std::string refusal = compose::RefusalFor(stored, head, "cancelled");
    // A permitted article must give exactly the empty string. Searching for an empty part would
    // succeed in any refusal and prove nothing.
    if (row.refusal == nullptr)
      EXPECT_EQ(refusal, "") << row.what;
    else
      EXPECT_NE(refusal.find(row.refusal), std::string::npos) << row.what << ": " << refusal;
  }
  // Joining an empty user, an @ and the host gives "@example.net", the very address passed in, so
  // a plain comparison would call it a match.
  EXPECT_FALSE(compose::IsOwnAddress("@example.net", "", "example.net")) << "no mail user: nobody's own";
}

}  // namespace
