#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "config/Commands.h"
#include "news/ArticleFetch.h"
#include "ui/core/Keys.h"

// The article list over servers that answer OVER, against the same groups
// fetched with XHDR and HEAD; and the list as reply trees.
namespace {

using articletest::PeerList;
using articletest::TPeerReader;
using config::TReadRange;

constexpr const char* Threads = "ravlok.peer.threads";

// What the reader sent after the connect's MODE READER and CAPABILITIES.
std::vector<std::string> Sent(const nettest::TNntpPeer& peer) {
  std::vector<std::string> lines;
  const std::string log = peer.Log();
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    // A last line without a newline runs to the end of the log; at then becomes size + 1, which
    // ends the loop.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    // Keeps the reader's own lines, dropping the peer's replies and the commands that belong to
    // connecting and leaving. "C: OVER 3001-3040" is kept as "OVER 3001-3040".
    if (line.rfind("C: ", 0) == 0 && line != "C: MODE READER" && line != "C: CAPABILITIES" &&
        line != "C: QUIT")
      lines.push_back(line.substr(3));
    at = end + 1;
  }
  return lines;
}

// Each listed article as one text: number, list text, author, and for the
// reply trees its depth and thread headers.
std::vector<std::string> Listed(const news::TNewsState& state, bool withThreads) {
  std::vector<std::string> rows;
  if (!state.Reading.Articles) return rows;
  for (int i = 0; i < state.Reading.Articles->Count(); ++i) {
    const news::TArticleRec* a = state.Reading.Articles->Article(i);
    std::string row = std::to_string(a->Number) + "|" + a->ListText + "|" + a->Author;
    if (withThreads) row += "|" + std::to_string(a->Depth) + "|" + a->MessageId + "|" + a->References;
    rows.push_back(row);
  }
  return rows;
}

struct TFetched {
  std::vector<std::string> Rows;
  std::vector<std::string> Sent;
  // The list window's title, and the log's line on a list cut short.
  std::string Title;
  std::string CutLine;
};

TFetched Fetch(const char* scenario, const char* group, const std::vector<TReadRange>& read, uint16_t order,
               const char* maxArticles = "") {
  TPeerReader r(scenario, {{group, read}}, [&](config::TNewsParams& p) {
    p.SortOrder.Set(order);
    p.MaxArticles.Set(maxArticles);
  });
  EXPECT_TRUE(r.App.Connected()) << scenario << r.Peer.Log();
  r.App.Open();
  TFetched fetched{Listed(r.App.H.State(), order == config::SortOrderReferences),
                   {},
                   {},
                   articletest::LoggedStarting("--- Listed ")};
  if (r.App.H.State().Reading.ArticleListDialog)
    fetched.Title = r.App.H.State().Reading.ArticleListDialog->Title;
  r.App.Command(config::cmDone);
  fetched.Sent = Sent(r.Peer);
  return fetched;
}

// One line per entry in a single string, so that a mismatch is reported as a difference of lines.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The same list, asked for in each way, in one sort order.
void ExpectTheSameListInEveryWay(uint16_t order) {
  struct TCase {
    const char* What;
    std::vector<TReadRange> Read;
    const char* MaxArticles;
    bool AllWays;  // XOVER and HEAD too
  };
  const TCase cases[] = {
      {"nothing read", {}, "", false},
      {"two read ranges", {{3001, 3003}, {3010, 3012}}, "", true},
      {"a limit that cuts the span into pieces", {{3001, 3002}}, "12", false},
      {"everything read", {{3001, 3040}}, "", false},
  };
  // Each case plays a separate session for every way it compares, with the list fetched by XHDR as
  // the yardstick.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.What) + ", order " + std::to_string(order));
    const TFetched over = Fetch("over", PeerList, c.Read, order, c.MaxArticles);
    const TFetched xhdr = Fetch("threads", PeerList, c.Read, order, c.MaxArticles);
    EXPECT_EQ(Joined(over.Rows), Joined(xhdr.Rows));
    if (c.AllWays) {
      const TFetched xover = Fetch("xover", PeerList, c.Read, order, c.MaxArticles);
      const TFetched head = Fetch("threadshead", PeerList, c.Read, order, c.MaxArticles);
      EXPECT_EQ(Joined(xover.Rows), Joined(xhdr.Rows));
      EXPECT_EQ(Joined(head.Rows), Joined(xhdr.Rows));
      // Starts at 1 because entry 0 is the GROUP command.
      for (size_t i = 1; i < xover.Sent.size(); ++i)
        EXPECT_EQ(xover.Sent[i].rfind("XOVER ", 0), 0u) << xover.Sent[i];
    }
    // One overview request per range, and nothing else.
    ASSERT_FALSE(over.Sent.empty());
    EXPECT_EQ(over.Sent[0], "GROUP ravlok.peer.list");
    for (size_t i = 1; i < over.Sent.size(); ++i)
      EXPECT_EQ(over.Sent[i].rfind("OVER ", 0), 0u) << over.Sent[i];
    // Without the overview: subjects, authors, and for the trees the
    // Message-IDs and References, each pass over the ranges the overview
    // was asked for.
    std::vector<std::string> overRanges, passes;
    // Ranges asked for under each header, in the order sent, to be held against the ranges of
    // OVER.
    std::map<std::string, std::vector<std::string>> rangesOf;
    // Cuts off the five characters of "OVER " and leaves the range, such as "3001-3040".
    for (size_t i = 1; i < over.Sent.size(); ++i) overRanges.push_back(over.Sent[i].substr(5));
    for (size_t i = 1; i < xhdr.Sent.size(); ++i) {
      // Splits at the last blank: "XHDR SUBJECT 3001-3040" gives the field "XHDR SUBJECT" and the
      // range "3001-3040".
      const size_t blank = xhdr.Sent[i].rfind(' ');
      const std::string field = xhdr.Sent[i].substr(0, blank);
      // Requests in a row for the same field count as one pass. A field taken up again after
      // another would be listed twice and fail the comparison below.
      if (passes.empty() || passes.back() != field) passes.push_back(field);
      rangesOf[field].push_back(xhdr.Sent[i].substr(blank + 1));
    }
    for (const auto& [field, ranges] : rangesOf) EXPECT_EQ(ranges, overRanges) << field;
    // Recognizes the case in which everything is read, where the list must be empty and the passes
    // are not checked. The empty test comes first because the first case has no Read[0].
    if (!c.Read.empty() && c.Read[0].Last == 3040) {
      EXPECT_TRUE(over.Rows.empty());
    } else if (order == config::SortOrderReferences) {
      // The trees need two more passes, since replies are placed by Message-ID and References.
      EXPECT_EQ(passes, (std::vector<std::string>{"XHDR SUBJECT", "XHDR FROM", "XHDR MESSAGE-ID",
                                                  "XHDR REFERENCES"}));
    } else {
      EXPECT_EQ(passes, (std::vector<std::string>{"XHDR SUBJECT", "XHDR FROM"}));
    }
  }
}

TEST(OverviewFetch, ByNumberOverGivesTheListThatXhdrAndHeadGive) {
  ExpectTheSameListInEveryWay(config::SortOrderNumber);
}
TEST(OverviewFetch, ByThreadOverGivesTheListThatXhdrAndHeadGive) {
  ExpectTheSameListInEveryWay(config::SortOrderThread);
}
// In this order the compared rows also hold depth, Message-ID and References, so the shape of the
// trees is checked as well as the line order.
TEST(OverviewFetch, ByReferencesOverGivesTheTreesThatXhdrAndHeadGive) {
  ExpectTheSameListInEveryWay(config::SortOrderReferences);
}

TEST(OverviewFetch, ARefusedOverSendsTheRestOfTheRunToXhdr) {
  TPeerReader r("overrefused", {{PeerList, {}}});
  ASSERT_TRUE(r.App.Connected()) << r.Peer.Log();
  r.App.Open();
  const std::vector<std::string> first = Listed(r.App.H.State(), false);
  r.App.Command(config::cmDone);
  r.App.Open();
  EXPECT_EQ(Listed(r.App.H.State(), false), first) << "the second list is the same";
  r.App.Command(config::cmDone);
  EXPECT_EQ(Sent(r.Peer),
            (std::vector<std::string>{"GROUP ravlok.peer.list", "OVER 3001-3040", "XHDR SUBJECT 3001-3040",
                                      "XHDR FROM 3001-3040", "GROUP ravlok.peer.list",
                                      "XHDR SUBJECT 3001-3040", "XHDR FROM 3001-3040"}));
  EXPECT_EQ(Joined(first), Joined(Fetch("threads", PeerList, {}, config::SortOrderNumber).Rows));
}

TEST(OverviewFetch, OverRefusedPartWayListsTheRestWithXhdr) {
  // A limit of 15 cuts 3001-3040 into three requests; the second OVER is
  // refused, and its range and the one after go the old way.
  const TFetched partly = Fetch("overonce", PeerList, {}, config::SortOrderNumber, "15");
  const TFetched xhdr = Fetch("threads", PeerList, {}, config::SortOrderNumber, "15");
  // A list put together from both commands must read like one fetched with XHDR throughout.
  EXPECT_EQ(Joined(partly.Rows), Joined(xhdr.Rows));
  EXPECT_EQ(partly.Sent, (std::vector<std::string>{"GROUP ravlok.peer.list", "OVER 3001-3015",
                                                   "OVER 3016-3030", "XHDR SUBJECT 3016-3030",
                                                   "XHDR FROM 3016-3030", "XHDR FROM 3031-3040"}));
}

TEST(OverviewFetch, MaxArticlesZeroListsPastTheOldSixteenBitLimitAndACutListSaysSo) {
  struct TCase {
    const char* MaxArticles;
    std::vector<TReadRange> Read;
    size_t Listed;
    // The log's line and the title's addition; none for a whole list.
    const char* CutLine;
    const char* TitleNote;
  };
  // 40,000 articles.
  const TCase cases[] = {
      {"0", {}, 40000, "", ""},
      {"", {}, 40000, "", ""},
      {"abc", {}, 40000, "", ""},
      {"35000",
       {},
       35000,
       "--- Listed 35000 of 40000 unread articles: Max Articles to List is 35000",
       " (35000 of 40000 listed)"},
      {"20000",
       {{1, 10000}},
       20000,
       "--- Listed 20000 of 30000 unread articles: Max Articles to List is 20000",
       " (20000 of 30000 listed)"},
      {"30000", {{1, 10000}}, 30000, "", ""},
      {"40000", {}, 40000, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.MaxArticles + "\"");
    const TFetched fetched =
        Fetch("over", "ravlok.peer.huge", c.Read, config::SortOrderNumber, c.MaxArticles);
    ASSERT_EQ(fetched.Rows.size(), c.Listed);
    const int32_t last = static_cast<int32_t>(c.Listed) + (c.Read.empty() ? 0 : 10000);
    EXPECT_EQ(fetched.Rows.back().substr(0, 6), std::to_string(last) + "|");
    EXPECT_EQ(fetched.CutLine, c.CutLine);
    EXPECT_EQ(fetched.Title, std::string("ravlok.peer.huge") + c.TitleNote);
  }
}

TEST(OverviewFetch, ABigGroupIsAskedInPiecesSentTogetherAndARefusalPartWayListsTheRestWithXhdr) {
  // 40,000 articles: a first piece of 1,000 alone, the other eight sent at
  // once behind it.
  const TFetched whole = Fetch("over", "ravlok.peer.huge", {}, config::SortOrderNumber);
  std::vector<std::string> want = {"GROUP ravlok.peer.huge", "OVER 1-1000"};
  for (int start = 1001; start <= 40000; start += 5000)
    want.push_back("OVER " + std::to_string(start) + "-" + std::to_string(std::min(start + 4999, 40000)));
  EXPECT_EQ(whole.Sent, want);
  ASSERT_EQ(whole.Rows.size(), 40000u);

  // The second piece refused: the seven replies behind it are read off,
  // and the rest comes by XHDR.
  const TFetched refused = Fetch("overonce", "ravlok.peer.huge", {}, config::SortOrderNumber);
  EXPECT_EQ(Joined(refused.Rows), Joined(whole.Rows));
  const std::vector<std::string> sent(refused.Sent.begin(),
                                      refused.Sent.begin() + std::min<size_t>(10, refused.Sent.size()));
  EXPECT_EQ(sent, want);
  EXPECT_EQ(Joined(std::vector<std::string>(refused.Sent.begin() + std::min<size_t>(10, refused.Sent.size()),
                                            refused.Sent.end())),
            "XHDR SUBJECT 1001-40000\nXHDR FROM 1001-40000\n");
}

TEST(OverviewFetch, ARangeWithNoArticlesIsAnAnswerNotARefusal) {
  // A limit of 10 cuts 1-105 into eleven requests; those from 11 to 99
  // are answered 423, and the list goes on after them.
  const TFetched gap = Fetch("over", "ravlok.peer.gap", {}, config::SortOrderNumber, "10");
  std::vector<std::string> want = {"GROUP ravlok.peer.gap"};
  // Builds 1-10, 11-20 and so on up to 91-100, then the short last piece 101-105.
  for (int start = 1; start <= 101; start += 10)
    want.push_back("OVER " + std::to_string(start) + "-" + std::to_string(start == 101 ? 105 : start + 9));
  EXPECT_EQ(gap.Sent, want);
  std::vector<int> numbers;
  for (const std::string& row : gap.Rows) numbers.push_back(std::stoi(row));
  // Article 100 comes from the request for 91-100, which shows that the empty ranges before it did
  // not end the fetch or turn it to XHDR.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 100, 101, 102, 103, 104}));
}

TEST(OverviewFetch, LinesThatAreNotOverviewAreDropped) {
  // The peer sends junk among the lines and leaves 3003, 3006, 3009 and
  // 3011 out but for a malformed line each.
  const TFetched junk = Fetch("overjunk", PeerList, {}, config::SortOrderNumber);
  std::vector<std::string> want;
  // The loop's reference to Rows keeps the whole temporary TFetched alive until the loop ends.
  for (const std::string& row : Fetch("over", PeerList, {}, config::SortOrderNumber).Rows) {
    const int n = std::stoi(row);
    if (n != 3003 && n != 3006 && n != 3009 && n != 3011) want.push_back(row);
  }
  EXPECT_EQ(Joined(junk.Rows), Joined(want));
}

// XHDR lines used to be read with a sign allowed, unlike overview lines:
// "+10" listed article 10 twice, "-3" listed an article -3 and stored the
// read range (-2, 0), "+11" gave article 11 another author.
TEST(OverviewFetch, XhdrLinesWhoseNumbersAreNoArticleNumbersAreDropped) {
  const TFetched signedLines = Fetch("xhdrsigned", "ravlok.peer.read", {}, config::SortOrderNumber);
  const TFetched plain = Fetch("articles", "ravlok.peer.read", {}, config::SortOrderNumber);
  EXPECT_EQ(Joined(signedLines.Rows), Joined(plain.Rows));
  EXPECT_EQ(signedLines.Rows.size(), 3u);
}

TEST(OverviewFetch, EveryWayShowsTheReplyChainIndented) {
  for (const char* scenario : {"over", "threads", "threadshead"}) {
    SCOPED_TRACE(scenario);
    TPeerReader r(scenario, {{Threads, {}}},
                  [](config::TNewsParams& p) { p.SortOrder.Set(config::SortOrderReferences); });
    ASSERT_TRUE(r.App.Connected()) << r.Peer.Log();
    r.App.Open();
    EXPECT_EQ(r.App.Numbers(), (std::vector<int32_t>{1, 2, 4, 6, 5, 3, 7, 8}));
    const std::vector<std::string> rows = {
        " 1 Plans for the weekend",
        " 2 +-Re: Plans for the weekend",
        " 4 | `-Re: Plans for the weekend",
        " 6 |   `-Re: Plans for the weekend",
        " 5 `-Re: Plans for the weekend",
        " 3 Lost keys",
        " 7 +-Re: Lost keys",
        " 8 `-Re: Lost keys",
    };
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.App.ListRow(static_cast<int>(i)), rows[i]);
    // The stored text is the same in every order.
    EXPECT_EQ(r.App.H.State().Reading.Articles->Article(3)->ListText, " 6 Re: Plans for the weekend");
  }
}

// Preferences: Tab Tab and the arrows move in the sort order's buttons.
void ChooseSortOrder(articletest::TReaderApp& a, uint16_t order) {
  a.H.Driver.PushCommand(config::cmPreferences);
  a.H.Driver.PushKey(ui::kbTab);
  a.H.Driver.PushKey(ui::kbTab);
  for (uint16_t i = a.H.State().Stored.Params.SortOrder.Get(); i < order; ++i) a.H.Driver.PushKey(ui::kbDown);
  for (uint16_t i = a.H.State().Stored.Params.SortOrder.Get(); i > order; --i) a.H.Driver.PushKey(ui::kbUp);
  a.H.Driver.PushKey(ui::kbEnter);
  a.H.Run();
}

TEST(OverviewFetch, SwitchingAmongTheThreeOrdersStartsFromTheFirstArticle) {
  TPeerReader r("over", {{Threads, {}}});
  auto& a = r.App;
  a.Open();
  const std::vector<int32_t> byNumber = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(a.Numbers(), byNumber);
  struct TStep {
    uint16_t Order;
    std::vector<int32_t> Numbers;
    const char* SecondRow;
  };
  const TStep steps[] = {
      {config::SortOrderReferences, {1, 2, 4, 6, 5, 3, 7, 8}, " 2 +-Re: Plans for the weekend"},
      {config::SortOrderThread, {1, 2, 4, 5, 6, 3, 7, 8}, " 2 Re: Plans for the weekend"},
      {config::SortOrderReferences, {1, 2, 4, 6, 5, 3, 7, 8}, " 2 +-Re: Plans for the weekend"},
      {config::SortOrderNumber, byNumber, " 2 Re: Plans for the weekend"},
      {config::SortOrderReferences, {1, 2, 4, 6, 5, 3, 7, 8}, " 2 +-Re: Plans for the weekend"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Order);
    a.Key(ui::kbDown);
    a.Key(ui::kbDown);
    ASSERT_EQ(a.Focused(), 2);
    ChooseSortOrder(a, step.Order);
    EXPECT_EQ(r.App.H.Stored().Params.SortOrder.Get(), step.Order);
    EXPECT_EQ(a.Numbers(), step.Numbers);
    EXPECT_EQ(a.Focused(), 0);
    EXPECT_EQ(a.ListRow(1), step.SecondRow);
  }
}

TEST(OverviewFetch, ClosingATreeMergesItsMarksInNumberOrder) {
  TPeerReader r("over", {{Threads, {}}},
                [](config::TNewsParams& p) { p.SortOrder.Set(config::SortOrderReferences); });
  auto& a = r.App;
  a.Open();
  ASSERT_EQ(a.Numbers(), (std::vector<int32_t>{1, 2, 4, 6, 5, 3, 7, 8}));
  // 1, 2, 4 and 6 read: the first four lines of the tree.
  for (int i = 0; i < 4; ++i) a.Command(config::cmSkip);
  a.Command(config::cmDone);
  EXPECT_EQ(r.App.H.Stored().Params.SortOrder.Get(), config::SortOrderReferences);
  EXPECT_EQ(a.StoredRanges(Threads), (std::vector<TReadRange>{{1, 2}, {4, 4}, {6, 6}}));
}

TEST(OverviewFetch, AListFetchedWithoutThreadHeadersGetsThemWhenSortedByReferences) {
  TPeerReader r("threads", {{Threads, {{3, 3}}}});
  auto& a = r.App;
  a.Open();
  ASSERT_EQ(a.Numbers(), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8}));
  ChooseSortOrder(a, config::SortOrderReferences);
  // 3 was read: 7 and 8 hang under nothing listed and 8 joins 7 by its
  // subject.
  EXPECT_EQ(a.Numbers(), (std::vector<int32_t>{1, 2, 4, 6, 5, 7, 8}));
  EXPECT_EQ(a.ListRow(3), " 6 |   `-Re: Plans for the weekend");
  EXPECT_EQ(a.ListRow(6), " 8 `-Re: Lost keys");
  EXPECT_EQ(a.Focused(), 0);
  // Once known, the headers are not asked for again.
  ChooseSortOrder(a, config::SortOrderThread);
  ChooseSortOrder(a, config::SortOrderReferences);
  EXPECT_EQ(Sent(r.Peer), (std::vector<std::string>{"GROUP ravlok.peer.threads", "XHDR SUBJECT 1-8",
                                                    "XHDR FROM 1-8", "GROUP ravlok.peer.threads",
                                                    "XHDR MESSAGE-ID 1-8", "XHDR REFERENCES 1-8"}));
}

}  // namespace
