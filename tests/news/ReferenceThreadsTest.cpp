/*
 * Checks how articles are arranged into reply threads from their Message-IDs, References and
 * subjects. Arrange turns a table of articles into thread items, runs ThreadByReferences on them
 * and writes the result as one line of text, which the table test compares with the expected line;
 * Describe prints the input when they differ. The second test skips that text form and checks
 * numbers and depths directly on a chain of 30,000 articles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/ReferenceThreads.h"

namespace {

// The strings must not be null: Arrange builds a view of Subject and looks at the first character
// of References. An empty References means the header has nothing in it.
struct TArticle {
  int32_t Number;
  const char* MessageId;
  const char* References;
  const char* Subject;
};

// The arrangement as text: each article's number behind one dot per level.
std::string Arrange(const std::vector<TArticle>& articles) {
  std::vector<news::TThreadItem> items;
  for (const TArticle& a : articles) {
    const std::string_view subject = a.Subject;
    // At least one character must follow the prefix, so a subject of just "Re: " is not treated as
    // prefixed.
    const bool prefixed = subject.size() >= 5 && subject.substr(0, 4) == "Re: ";
    // The subject goes in without its prefix, so "Re: Alpha" and "Alpha" compare equal. The last
    // value flags a reply: a prefix or a non-empty References is enough. A References of blanks
    // alone sets it too, and article 3 with " \t " must still come out as a root.
    items.push_back({a.Number, a.MessageId, a.References, prefixed ? subject.substr(4) : subject,
                     prefixed || *a.References != '\0'});
  }
  std::string text;
  // Places come in display order, a parent ahead of its replies. Item is an index into items, not
  // an article number.
  for (const news::TThreadPlace& place : news::ThreadByReferences(items)) {
    // Blanks go only between entries, so an empty list gives the empty text the first case
    // expects.
    if (!text.empty()) text += ' ';
    text += std::string(static_cast<size_t>(place.Depth), '.') + std::to_string(items[place.Item].Number);
  }
  return text;
}

// References stand in brackets so that leading and trailing blanks show in a failure message.
std::string Describe(const std::vector<TArticle>& articles) {
  std::string text;
  for (const TArticle& a : articles)
    text += std::to_string(a.Number) + " " + a.MessageId + " [" + a.References + "] " + a.Subject + "\n";
  return text;
}

TEST(ReferenceThreads, ArrangesRepliesUnderTheirParents) {
  struct TCase {
    const char* What;
    std::vector<TArticle> Articles;
    // In "1 .3 ..4 .5 2 .6", articles 3 and 5 answer 1, 4 answers 3, and 6 answers 2.
    const char* Expected;
  };
  // In both loop cases the highest number becomes the root and the other links hold: "3 .1 ..2"
  // keeps 1 under 3 and 2 under 1. In the late parent case, 3 stands ahead of 4 and after 1
  // because its tree's lowest number is 2.
  const TCase cases[] = {
      {"nothing listed", {}, ""},
      {"a chain and a second thread, children by number",
       {{1, "<a>", "", "Alpha"},
        {2, "<b>", "", "Beta"},
        {3, "<c>", "<a>", "Re: Alpha"},
        {4, "<d>", "<a> <c>", "Re: Alpha"},
        {5, "<e>", "<a>", "Re: Alpha"},
        {6, "<f>", "<b>", "Re: Beta"}},
       "1 .3 ..4 .5 2 .6"},
      {"the middle article is missing: the reply joins its closest listed ancestor",
       {{1, "<a>", "", "Alpha"}, {3, "<c>", "<a> <b>", "Re: Alpha"}, {4, "<d>", "<a> <b> <c>", "Re: Alpha"}},
       "1 .3 ..4"},
      {"References name only an article not listed: under the root of the same subject",
       {{1, "<a>", "", "Alpha"}, {2, "<x>", "", "Other"}, {3, "<c>", "<gone>", "Re: Alpha"}},
       "1 .3 2"},
      {"References name only an article not listed, no such subject: a root of its own",
       {{1, "<a>", "", "Alpha"}, {3, "<c>", "<gone>", "Re: Gamma"}, {4, "<d>", "<gone>", "Re: Gamma"}},
       "1 3 .4"},
      {"a subject with a reply prefix but no References is a reply too",
       {{1, "<a>", "", "Alpha"}, {2, "<b>", "", "Re: Alpha"}},
       "1 .2"},
      {"an article without References or prefix stays a root despite the subject",
       {{1, "<a>", "", "Alpha"}, {2, "<b>", "", "Alpha"}},
       "1 2"},
      {"two roots with the same subject: a lost reply goes under the latest earlier one",
       {{10, "<a>", "", "Hello"},
        {15, "<r1>", "<gone>", "Re: Hello"},
        {20, "<b>", "", "Hello"},
        {30, "<r2>", "<gone>", "Re: Hello"},
        {31, "<r3>", "<b>", "Re: Hello"}},
       "10 .15 20 .30 .31"},
      {"a reply that came in before its parent: the tree stands at its lowest number",
       {{1, "<x>", "", "Other"},
        {2, "<c>", "<p>", "Re: Late"},
        {3, "<p>", "", "Late"},
        {4, "<y>", "", "Next"}},
       "1 3 .2 4"},
      {"an article naming itself",
       {{1, "<a>", "", "Alpha"}, {2, "<b>", "<a> <b>", "Re: Alpha"}, {3, "<s>", "<s>", "Self"}},
       "1 .2 3"},
      {"two articles naming each other: one hangs under the other, none is lost",
       {{1, "<a>", "<b>", "Re: Loop"}, {2, "<b>", "<a>", "Re: Loop"}},
       "2 .1"},
      {"a loop through three articles",
       {{1, "<a>", "<c>", "Loop"}, {2, "<b>", "<a>", "Loop"}, {3, "<c>", "<b>", "Loop"}},
       "3 .1 ..2"},
      {"a parent named last, an older ancestor named too: the last listed one wins",
       {{1, "<a>", "", "A"}, {2, "<b>", "<a>", "Re: A"}, {3, "<c>", "<b> <a>", "Re: A"}},
       "1 .2 .3"},
      {"two articles with one Message-ID: the lower number is the one replied to",
       {{1, "<d>", "", "First"}, {2, "<d>", "", "Second"}, {3, "<e>", "<d>", "Re: First"}},
       "1 .3 2"},
      {"blanks, TABs and empty References",
       {{1, "<a>", "", "A"}, {2, "<b>", "  <a>\t ", "Re: A"}, {3, "<c>", " \t ", "C"}},
       "1 .2 3"},
      {"eleven levels deep",
       {{1, "<1>", "", "Deep"},
        {2, "<2>", "<1>", "Re: Deep"},
        {3, "<3>", "<1> <2>", "Re: Deep"},
        {4, "<4>", "<1> <2> <3>", "Re: Deep"},
        {5, "<5>", "<1> <2> <3> <4>", "Re: Deep"},
        {6, "<6>", "<1> <2> <3> <4> <5>", "Re: Deep"},
        {7, "<7>", "<1> <2> <3> <4> <5> <6>", "Re: Deep"},
        {8, "<8>", "<1> <2> <3> <4> <5> <6> <7>", "Re: Deep"},
        {9, "<9>", "<1> <2> <3> <4> <5> <6> <7> <8>", "Re: Deep"},
        {10, "<10>", "<1> <2> <3> <4> <5> <6> <7> <8> <9>", "Re: Deep"},
        {11, "<11>", "<1> <2> <3> <4> <5> <6> <7> <8> <9> <10>", "Re: Deep"},
        {12, "<12>", "<1> <2> <3> <4> <5> <6> <7> <8> <9> <10> <11>", "Re: Deep"}},
       "1 .2 ..3 ...4 ....5 .....6 ......7 .......8 ........9 .........10 ..........11 ...........12"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Arrange(c.Articles), c.Expected) << c.What << "\n" << Describe(c.Articles);
}

TEST(ReferenceThreads, KeepsEveryArticleOfALongChainAndOrderDoesNotMatter) {
  // A chain of 30,000 given newest first: no recursion to run out of, and
  // the arrangement depends on the numbers, not on the order given.
  std::vector<std::string> ids, refs;
  constexpr int Count = 30000;
  for (int i = 0; i < Count; ++i) {
    ids.push_back("<" + std::to_string(i) + ">");
    // Each article names only the one just before it, so its depth can come only from following
    // the whole chain.
    refs.push_back(i == 0 ? "" : "<" + std::to_string(i - 1) + ">");
  }
  std::vector<news::TThreadItem> items;
  // Article i gets number i + 1, so the root is number 1 but the last item. It alone is not
  // flagged as a reply, though all share one subject.
  for (int i = Count - 1; i >= 0; --i) items.push_back({i + 1, ids[i], refs[i], "Chain", i > 0});
  const auto places = news::ThreadByReferences(items);
  // Stops the test on a lost article, before the loop indexes places up to Count - 1.
  ASSERT_EQ(places.size(), items.size());
  for (int i = 0; i < Count; ++i) {
    EXPECT_EQ(items[places[i].Item].Number, i + 1);
    // Each article is one level below the one before, down to depth 29999 for number 30000.
    EXPECT_EQ(places[i].Depth, i);
  }
}

}  // namespace
