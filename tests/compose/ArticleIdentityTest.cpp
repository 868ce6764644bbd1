/*
 * Tables of inputs and expected results pin down how an article gets its Date, Message-ID,
 * References and target groups. MessageIdDomain picks the name right of the @ and MessageIdOf
 * joins the parts left of it, while NewMessageId is given neither a random part nor a counter.
 * FollowUpReferences pulls the ids out of a raw header value and appends the parent, and
 * ReferencesLines turns such a list into folded lines. The threading test feeds these lists to
 * ThreadByReferences, so both sides must agree that the last id is the parent.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compose/ArticleIdentity.h"
#include "news/ReferenceThreads.h"

using namespace compose;
using Ids = std::vector<std::string>;

namespace {

std::string Shown(const Ids& ids) {
  std::string s;
  for (const auto& id : ids) s += "[" + id + "]";
  return s;
}

// "<1000000042@example.net>" and so on: ids of one length.
std::string Id(int n) { return "<" + std::to_string(1000000000 + n) + "@example.net>"; }

TEST(ArticleIdentity, DateIsTheRfc5322FormWithSecondsAndTheNumericOffset) {
  struct {
    // The last number is the zone offset in minutes, negative to the west: 765 is 12 * 60 + 45 and
    // prints as +1245, -570 as -0930. The clock fields are already local time and are printed
    // without a shift.
    sys::TDateTime when;
    const char* date;
    const char* what;
  } rows[] = {
      {{2027, 1, 2, 14, 32, 7, 0}, "Sat, 02 Jan 2027 14:32:07 +0000", "UTC"},
      {{2026, 1, 3, 9, 5, 7, -300}, "Sat, 03 Jan 2026 09:05:07 -0500", "west of UTC: a minus sign"},
      {{2026, 7, 1, 20, 0, 0, 330}, "Wed, 01 Jul 2026 20:00:00 +0530", "half an hour in the offset"},
      {{2024, 2, 29, 23, 59, 59, 765}, "Thu, 29 Feb 2024 23:59:59 +1245", "a leap day, quarter-hour zone"},
      {{2000, 12, 31, 0, 0, 0, -570}, "Sun, 31 Dec 2000 00:00:00 -0930", "midnight, negative half hour"},
  };
  for (const auto& row : rows) EXPECT_EQ(HeaderDate(row.when), row.date) << row.what;
}

TEST(ArticleIdentity, MessageIdDomainIsAQualifiedNameNeverLocalhost) {
  struct {
    const char* fqdn;
    const char* mailHost;
    const char* domain;
    const char* what;
  } rows[] = {
      {"pc.example.net", "mail.example.org", "pc.example.net", "the machine's own name first"},
      {"", "example.org", "example.org", "no qualified name: the mail host"},
      {"vm", "example.org", "example.org", "a bare host name is not qualified"},
      {"localhost.localdomain", "example.org", "example.org", "a loop-back name is not used"},
      {"", "localhost", "ravlok.invalid", "nor as the mail host"},
      {"", "bad host.example", "ravlok.invalid", "a mail host that is no domain name"},
      {"", "", "ravlok.invalid", "nothing at all"},
  };
  // The two names are tried in order, and a name without a dot or a loop-back name falls through
  // to the next. The .invalid name is the last resort, so an id still gets a domain when both
  // settings are empty.
  for (const auto& row : rows) EXPECT_EQ(MessageIdDomain(row.fqdn, row.mailHost), row.domain) << row.what;
}

TEST(ArticleIdentity, MessageIdHoldsTimeRandomPartCounterAndAValidUser) {
  const sys::TDateTime when{2026, 1, 3, 9, 5, 7, 0};
  struct {
    const char* user;
    const char* id;
    const char* what;
  } rows[] = {
      {"ada", "<20260103090507.00000000deadbeef.7.ada@example.net>", "the parts in their order"},
      {"ada lovelace", "<20260103090507.00000000deadbeef.7.ada_lovelace@example.net>", "a blank is no atext"},
      {"a<b>@c", "<20260103090507.00000000deadbeef.7.a_b__c@example.net>",
       "brackets and @ cannot end the id"},
      {"j..doe.", "<20260103090507.00000000deadbeef.7.j.doe@example.net>", "no double or trailing dot"},
      {"", "<20260103090507.00000000deadbeef.7.ravlok@example.net>", "an empty user"},
  };
  // The random number is padded to 16 hex digits, so 0xdeadbeef gets eight leading zeros. In the
  // user part a character that is not allowed becomes one underscore: the > and @ of "a<b>@c" give
  // the two in "a_b__c".
  for (const auto& row : rows)
    EXPECT_EQ(MessageIdOf(when, 0xdeadbeef, 7, row.user, "example.net"), row.id) << row.what;

  // Many in one second: every one differs, and each is a single id.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    // The time, user and domain are the same in all 200 calls, so the ids can differ only through
    // what NewMessageId adds itself.
    const std::string id = NewMessageId(when, "ada", "example.net");
    // Reading the id back must give exactly that one id. A stray bracket or blank inside it would
    // split or shorten it here.
    EXPECT_EQ(MessageIds(id), Ids{id});
    EXPECT_EQ(id.find("localhost"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(ArticleIdentity, ReferencesAreTheParentsThenTheParentLast) {
  struct {
    const char* references;
    const char* parent;
    Ids ids;
    const char* what;
  } rows[] = {
      {"<g1@x> <g2@x>", "<p@x>", {"<g1@x>", "<g2@x>", "<p@x>"}, "oldest first, the parent last"},
      {"", "<p@x>", {"<p@x>"}, "a parent without References"},
      {"<g1@x>\t\r\n <g2@x>", "<p@x>", {"<g1@x>", "<g2@x>", "<p@x>"}, "folded and tabbed values"},
      {"<g1@x> junk <broken <g2@x> <>", "<p@x>", {"<g1@x>", "<g2@x>", "<p@x>"}, "what is no id is dropped"},
      {"<g1@x>\r\nControl: cancel <v@x>", "<p@x>", {"<g1@x>", "<v@x>", "<p@x>"}, "no text but ids survives"},
      {"<g1@x>", "", {"<g1@x>"}, "no parent id"},
  };
  // A second < before any > starts the id afresh, which is why "<broken <g2@x>" still yields
  // <g2@x>. An empty parent adds nothing, not an empty entry.
  for (const auto& row : rows)
    EXPECT_EQ(FollowUpReferences(row.references, row.parent), row.ids) << row.what << Shown(row.ids);
}

TEST(ArticleIdentity, LongReferencesLoseIdsFromTheMiddleKeepingFirstAndLastThree) {
  std::string references;
  for (int i = 0; i < 200; ++i) references += Id(i) + " ";
  const Ids ids = FollowUpReferences(references, Id(999));
  // One is taken off because the loop counts a blank before each id, the first included. What
  // remains is the 11 characters of "References:", and every id from Id() adds 24 + 1.
  size_t length = std::string("References: ").size() - 1;
  for (const auto& id : ids) length += id.size() + 1;
  EXPECT_LE(length, MaxHeaderLength);
  // If the dropped ids left room for one more of 25 characters, the cut went too far. Together
  // with the check above this allows just one possible number of ids.
  EXPECT_GT(length, MaxHeaderLength - Id(0).size() - 1) << "no more ids go than needed";
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(ids.front(), Id(0));
  // The parent counts as one of the last three, so two of the older ids stand before it. The gap
  // left by the cut lies between the first id and the rest.
  EXPECT_EQ(Ids(ids.end() - 3, ids.end()), (Ids{Id(198), Id(199), Id(999)}));
  // The ids kept stay in their order and are the newest ones.
  for (size_t i = 1; i + 1 < ids.size(); ++i)
    EXPECT_EQ(ids[i], Id(static_cast<int>(200 - ids.size() + i + 1)));

  // Four ids of 250 characters cannot all stay: the parent does.
  const std::string big = "<" + std::string(238, 'a') + "@b.example>";
  const std::string bigger = "<" + std::string(238, 'c') + "@b.example>";
  // Each id is 250 characters, so four need 11 + 4 * 251 = 1015 and three need 764. One has to go,
  // and it is one of the equal older ids; the two that stay also show that repeated ids are not
  // merged.
  const Ids few = FollowUpReferences(big + " " + big + " " + big, bigger);
  ASSERT_FALSE(few.empty());
  EXPECT_EQ(few.back(), bigger);
  EXPECT_EQ(few.front(), big) << "the first is kept while it fits";
  EXPECT_EQ(few.size(), 3u) << Shown(few);
}

// The reader's own reply trees take the last id as the parent: a follow-up
// to a follow-up hangs under the follow-up, not beside it.
TEST(ArticleIdentity, AFollowUpToAFollowUpThreadsUnderItsParent) {
  auto joined = [](const Ids& ids) {
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "" : " ") + id;
    return s;
  };
  const std::string second = joined(FollowUpReferences("", "<1@x>"));
  const std::string third = joined(FollowUpReferences(second, "<2@x>"));
  // A second reply to the first article, so its References equal those of the second one.
  const std::string fourth = joined(FollowUpReferences("", "<1@x>"));
  EXPECT_EQ(third, "<1@x> <2@x>");
  const std::vector<news::TThreadItem> items{{1, "<1@x>", "", "s", false},
                                             {2, "<2@x>", second, "s", true},
                                             {3, "<3@x>", third, "s", true},
                                             {4, "<4@x>", fourth, "s", true}};
  // The subjects are all the same, so the ids alone decide the tree. Each pair is an index into
  // items and a depth: the third article sits at depth 2 under the second, and the fourth is back
  // at depth 1.
  EXPECT_EQ(news::ThreadByReferences(items),
            (std::vector<news::TThreadPlace>{{0, 0}, {1, 1}, {2, 2}, {3, 1}}));
}

TEST(ArticleIdentity, ReferencesHeaderFoldsBetweenIds) {
  Ids ids;
  for (int i = 0; i < 12; ++i) ids.push_back(Id(i));
  const std::vector<std::string> lines = ReferencesLines(ids);
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("References: " + Id(0), 0), 0u);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), FoldColumn) << lines[i];
    if (i > 0) {
      EXPECT_EQ(lines[i][0], ' ') << "a continuation line starts with a blank";
    }
    // The pieces are joined with nothing between them, because the blank that opens a continuation
    // line is also the blank between two ids. A trailing blank on a line would show up as a double
    // one.
    joined += lines[i];
  }
  std::string expected = "References:";
  for (const auto& id : ids) expected += " " + id;
  EXPECT_EQ(joined, expected) << "unfolded, the ids with one blank between";
  EXPECT_TRUE(ReferencesLines({}).empty());
}

TEST(ArticleIdentity, FollowupToDecidesWhereTheFollowUpGoes) {
  struct {
    const char* newsgroups;
    const char* followupTo;
    const char* groups;
    bool poster;
    const char* what;
  } rows[] = {
      {"ravlok.test,ravlok.talk", "ravlok.demo", "ravlok.demo", false, "Followup-To names the groups"},
      {"ravlok.test", "", "ravlok.test", false, "none: Newsgroups"},
      {"ravlok.test", "poster", "ravlok.test", true, "poster: mail, the groups stay"},
      {"ravlok.test", " Poster ", "ravlok.test", true, "in any case, blanks around"},
      {"ravlok.test", "ravlok.demo, ravlok.talk", "ravlok.demo,ravlok.talk", false, "blanks dropped"},
      {"ravlok.test", "posters", "posters", false, "only the word itself"},
  };
  // The two functions are checked side by side because the groups alone cannot tell a reply by
  // mail: for "poster" FollowUpGroups falls back to Newsgroups, just as it does for an empty
  // Followup-To.
  for (const auto& row : rows) {
    EXPECT_EQ(FollowUpGroups(row.newsgroups, row.followupTo), row.groups) << row.what;
    EXPECT_EQ(MeansPoster(row.followupTo), row.poster) << row.what;
  }
}

}  // namespace
