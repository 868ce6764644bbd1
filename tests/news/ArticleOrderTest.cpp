#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/StoredState.h"
#include "news/ArticleRec.h"

// The article list's two orders, by number and by thread.
namespace {

using news::TArticleCollection;
using news::TArticleRec;

// A parameter record of the test's own with the given sort order; the
// lists made with it follow it.
class TSortOrder {
 public:
  explicit TSortOrder(uint16_t Order) { Set(Order); }
  void Set(uint16_t Order) { Params.SortOrder.Set(Order); }

  config::TNewsParams Params = config::NewParams();
};

// The text starts with a blank because its first character holds the read mark: Article(10,
// "Hello") lists as " 10 Hello".
std::unique_ptr<TArticleRec> Article(int32_t Number, const std::string& BaseSubject) {
  std::string ListText(1, ' ');
  ListText += std::to_string(Number);
  ListText += ' ';
  ListText += BaseSubject;
  return std::make_unique<TArticleRec>(Number, ListText, "?", BaseSubject);
}

std::vector<int32_t> Numbers(const TArticleCollection& List) {
  std::vector<int32_t> N;
  for (int I = 0; I < List.Count(); ++I) N.push_back(List.Article(I)->Number);
  return N;
}

// The subjects of the example, as StripReply leaves them.
struct TPosted {
  int32_t Number;
  std::string Base;
};
// The two threads interleave, so number order (10, 11, 12, 13) and thread order (10, 12, 11, 13)
// differ and one cannot pass for the other.
const std::vector<TPosted> Example = {{10, "Hello"}, {11, "Other"}, {12, "Hello"}, {13, "Other"}};

TEST(ArticleOrder, ThreadsStandInTheOrderOfTheirFirstArticle) {
  struct TCase {
    uint16_t Order;
    std::vector<TPosted> Posted;
    std::vector<int32_t> Listed;
  };
  const TCase Cases[] = {
      // 10 'Hello', 11 'Other', 12 'Re: Hello', 13 'RE: Other' by thread.
      {1, Example, {10, 12, 11, 13}},
      // The same by number.
      {0, Example, {10, 11, 12, 13}},
      // Subjects differing in case are two threads.
      {1, {{1, "hello"}, {2, "Hello"}, {3, "hello"}, {4, "Hello"}}, {1, 3, 2, 4}},
      // 'Re: Re: Hello' keeps one prefix and so is a thread of its own.
      {1, {{1, "Hello"}, {2, "Re: Hello"}, {3, "Hello"}}, {1, 3, 2}},
      // Articles without a subject form one thread.
      {1, {{1, ""}, {2, "A"}, {3, ""}, {4, "A"}, {5, ""}}, {1, 3, 5, 2, 4}},
      // Any order value but 0 means by thread.
      {7, Example, {10, 12, 11, 13}},
      // By number, a number already listed is refused.
      {0, {{5, "A"}, {3, "B"}, {5, "C"}}, {3, 5}},
      // By thread, both are kept.
      {1, {{5, "A"}, {3, "B"}, {5, "A"}}, {5, 5, 3}},
  };
  for (const TCase& C : Cases) {
    TSortOrder Order(C.Order);
    // One at a time, and all at once: the same list.
    TArticleCollection One(Order.Params), All(Order.Params);
    std::vector<std::unique_ptr<TArticleRec>> Batch;
    for (const TPosted& P : C.Posted) {
      One.Insert(Article(P.Number, P.Base));
      Batch.push_back(Article(P.Number, P.Base));
    }
    All.InsertAll(std::move(Batch));
    EXPECT_EQ(Numbers(One), C.Listed) << "order " << C.Order << ", first " << C.Posted[0].Number;
    EXPECT_EQ(Numbers(All), C.Listed) << "order " << C.Order << ", first " << C.Posted[0].Number;
  }
}

TEST(ArticleOrder, NumberOrderKeepsTheFirstOfTwoEqualNumbers) {
  TSortOrder Order(0);
  TArticleCollection List(Order.Params);
  std::vector<std::unique_ptr<TArticleRec>> Batch;
  Batch.push_back(Article(7, "first"));
  Batch.push_back(Article(7, "second"));
  List.InsertAll(std::move(Batch));
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.Article(0)->BaseSubject, "first");
}

// By number, a batch of rising numbers above those listed goes to the end
// as it stands; any other batch is sorted in, the first of two equal
// numbers kept, the same as inserting one at a time.
TEST(ArticleOrder, ByNumberABatchInOrderOrNotGivesTheSameList) {
  struct TCase {
    std::vector<int32_t> Listed;
    std::vector<int32_t> Batch;
    std::vector<int32_t> Want;
  };
  const TCase Cases[] = {
      // Rising, into an empty list.
      {{}, {1, 2, 5, 9}, {1, 2, 5, 9}},
      // Rising above the last listed.
      {{1, 3}, {4, 8}, {1, 3, 4, 8}},
      // Its first number is already listed: the listed one stays.
      {{1, 3}, {3, 4}, {1, 3, 4}},
      // It reaches back below the last listed.
      {{1, 5}, {2, 6}, {1, 2, 5, 6}},
      // A number twice in a row: the first of them stays.
      {{}, {1, 2, 2, 3}, {1, 2, 3}},
      // Falling.
      {{}, {9, 4, 1}, {1, 4, 9}},
      // Nothing.
      {{2}, {}, {2}},
  };
  TSortOrder Order(0);
  for (const TCase& C : Cases) {
    TArticleCollection One(Order.Params), All(Order.Params);
    std::vector<std::unique_ptr<TArticleRec>> Batch;
    for (int32_t N : C.Listed) {
      One.Insert(Article(N, "listed"));
      All.Insert(Article(N, "listed"));
    }
    for (size_t I = 0; I < C.Batch.size(); ++I) {
      const std::string Subject = "new" + std::to_string(I);
      One.Insert(Article(C.Batch[I], Subject));
      Batch.push_back(Article(C.Batch[I], Subject));
    }
    All.InsertAll(std::move(Batch));
    const std::string Trace = ::testing::PrintToString(C.Listed) + " + " + ::testing::PrintToString(C.Batch);
    EXPECT_EQ(Numbers(All), C.Want) << Trace;
    ASSERT_EQ(Numbers(One), Numbers(All)) << Trace;
    for (int I = 0; I < One.Count(); ++I)
      EXPECT_EQ(One.Article(I)->BaseSubject, All.Article(I)->BaseSubject) << Trace;
  }
}

TEST(ArticleOrder, SwitchingToNumbersAndBackGivesTheSameThreads) {
  TSortOrder Order(1);
  auto List = std::make_unique<TArticleCollection>(Order.Params);
  for (const TPosted& P :
       std::vector<TPosted>{{1, "a"}, {2, "b"}, {3, "a"}, {4, "c"}, {5, "b"}, {6, "a"}, {7, ""}, {8, "c"}})
    List->Insert(Article(P.Number, P.Base));
  const std::vector<int32_t> Threads = Numbers(*List);
  ASSERT_EQ(Threads, (std::vector<int32_t>{1, 3, 6, 2, 5, 4, 8, 7}));

  Order.Set(0);
  List = news::ReorderArticles(*List, 50);
  EXPECT_EQ(Numbers(*List), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(List->Limit(), 50);
  Order.Set(1);
  List = news::ReorderArticles(*List, List->Count());
  EXPECT_EQ(Numbers(*List), Threads);
}

TEST(ArticleOrder, AllAtOnceMatchesOneAtATimeOnRandomLists) {
  // The fast insertion of a whole fetch against the plain one, over lists
  // with few and many threads, duplicate numbers and records already there.
  std::mt19937 Random(20240611);
  for (int Round = 0; Round < 200; ++Round) {
    const uint16_t SortOrder = Round % 2;
    TSortOrder Order(SortOrder);
    const int Threads = 1 + static_cast<int>(Random() % 12);
    const int Before = static_cast<int>(Random() % 5);
    const int Count = static_cast<int>(Random() % 60);
    TArticleCollection One(Order.Params), All(Order.Params);
    std::vector<std::unique_ptr<TArticleRec>> Batch;
    std::string Trace;
    for (int I = 0; I < Before + Count; ++I) {
      const int32_t Number = static_cast<int32_t>(Random() % 80);
      const std::string Subject =
          std::string("t") + std::to_string(Random() % static_cast<unsigned>(Threads));
      Trace += std::to_string(Number) + ":" + Subject + " ";
      One.Insert(Article(Number, Subject));
      if (I < Before)
        All.Insert(Article(Number, Subject));
      else
        Batch.push_back(Article(Number, Subject));
    }
    All.InsertAll(std::move(Batch));
    ASSERT_EQ(One.Count(), All.Count()) << Trace;
    for (int I = 0; I < One.Count(); ++I) {
      ASSERT_EQ(One.Article(I)->Number, All.Article(I)->Number) << "order " << SortOrder << ": " << Trace;
      ASSERT_EQ(One.Article(I)->BaseSubject, All.Article(I)->BaseSubject) << Trace;
    }
  }
}

TEST(ArticleRecord, StringsAreCutAndTheAuthorIsNeverEmpty) {
  TArticleRec Rec(1, std::string(90, 'l'), "", std::string(90, 'b'));
  EXPECT_EQ(Rec.ListText.size(), 75u);
  EXPECT_EQ(Rec.BaseSubject.size(), 75u);
  EXPECT_EQ(Rec.Author, "?");
  EXPECT_EQ(TArticleRec(1, " 1 x", std::string(30, 'a'), "x").Author.size(), 25u);
  EXPECT_FALSE(Rec.IsRead());
  Rec.SetRead(true);
  EXPECT_EQ(Rec.ListText[0], '*');
  EXPECT_TRUE(Rec.IsRead());
  // Clearing the mark writes a blank; the 'l' that stood there before SetRead(true) does not come
  // back.
  Rec.SetRead(false);
  EXPECT_EQ(Rec.ListText[0], ' ');
}

TEST(ArticleOrder, ByReferencesOneAtATimeMatchesAllAtOnceAndSetsTheDepth) {
  TSortOrder Order(config::SortOrderReferences);
  struct TPost {
    int32_t Number;
    const char* Id;
    const char* Refs;
    const char* Subject;
  };
  const std::vector<TPost> Posts = {{3, "<c>", "<a> <b>", "Re: A"},
                                    {1, "<a>", "", "A"},
                                    {4, "<d>", "", "D"},
                                    {2, "<b>", "<a>", "Re: A"},
                                    {5, "<e>", "<x>", "Re: D"}};
  auto Make = [](const TPost& P) {
    const std::string Subject = P.Subject;
    auto Rec = std::make_unique<TArticleRec>(P.Number, " " + std::to_string(P.Number) + " " + Subject, "?",
                                             Subject.rfind("Re: ", 0) == 0 ? Subject.substr(4) : Subject);
    Rec->SetMessageId(P.Id);
    Rec->SetReferences(P.Refs);
    return Rec;
  };
  TArticleCollection One(Order.Params), All(Order.Params);
  std::vector<std::unique_ptr<TArticleRec>> Batch;
  for (const TPost& P : Posts) {
    One.Insert(Make(P));
    Batch.push_back(Make(P));
  }
  All.InsertAll(std::move(Batch));
  for (const TArticleCollection* List : {&One, &All}) {
    EXPECT_EQ(Numbers(*List), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    std::vector<int> Depths;
    for (int I = 0; I < List->Count(); ++I) Depths.push_back(List->Article(I)->Depth);
    EXPECT_EQ(Depths, (std::vector<int>{0, 1, 2, 0, 1}));
  }
}

TEST(ArticleRecord, ReferencesKeepTheirLastWholeMessageIds) {
  TArticleRec Rec(1, " 1 x", "a", "x");
  std::string Refs;
  for (int I = 0; I < 200; ++I) Refs += (I ? " <" : "<") + std::to_string(1000 + I) + "@example.net>";
  Rec.SetReferences(Refs);
  EXPECT_LE(Rec.References.size(), news::MaxReferences);
  EXPECT_EQ(Rec.References.front(), '<');
  // Compares with the tail of equal length: if 37 characters were kept, they would have to be the
  // last two ids of 18 characters and the blank between them.
  EXPECT_EQ(Refs.substr(Refs.size() - Rec.References.size()), Rec.References) << "the end is kept";
  Rec.SetMessageId(std::string(300, 'm'));
  EXPECT_EQ(Rec.MessageId.size(), news::MaxMessageId);
  // A second call replaces the earlier references instead of adding to them.
  Rec.SetReferences("<a> <b>");
  EXPECT_EQ(Rec.References, "<a> <b>");
}

TEST(ArticleRecord, MadeInOneBlockItHoldsWhatTheSettersHoldAndTextsSetLaterOwnTheirBytes) {
  std::string Refs;
  for (int I = 0; I < 200; ++I) Refs += (I ? " <" : "<") + std::to_string(1000 + I) + "@example.net>";
  std::string Umlauts;
  for (int I = 0; I < 100; ++I) Umlauts += "\xc3\xa4";
  news::TOverviewLine Over;
  Over.Subject = "Subject";
  Over.From = "a@example.net";
  Over.Date = "1 Jan 2027";
  Over.Bytes = "1200";
  Over.Lines = "30";
  const std::string Xref = "Xref: " + std::string(400, 'x'), OneLongReference(3000, 'r');
  Over.Extra = Xref;
  struct TCase {
    const char* What;
    news::TArticleTexts Texts;
  };
  const TCase Cases[] = {
      {"short texts", {" 1 Subject", "Ann", "Subject", "<1@x>", "<0@x>", &Over}},
      {"no author is ?, no overview", {" 1 Subject", "", "Subject", "<1@x>", "", nullptr}},
      {"each cut to its limit in characters", {Umlauts, Umlauts, Umlauts, Umlauts, Refs, &Over}},
      {"a Message-ID of 300", {" 1 x", "a", "x", std::string_view(Refs).substr(0, 300), "", &Over}},
      {"one reference too long for the limit", {" 1 x", "a", "x", "<1@x>", OneLongReference, nullptr}},
      {"nothing at all", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TArticleRec Set(7, C.Texts.ListText, C.Texts.Author, C.Texts.BaseSubject);
    Set.SetMessageId(C.Texts.MessageId);
    Set.SetReferences(C.Texts.References);
    if (C.Texts.Overview) Set.SetOverview(*C.Texts.Overview);
    std::unique_ptr<TArticleRec> Made = TArticleRec::Make(7, C.Texts);
    EXPECT_EQ(Made->Number, 7);
    EXPECT_EQ(Made->ListText, Set.ListText);
    EXPECT_EQ(Made->Author, Set.Author);
    EXPECT_EQ(Made->BaseSubject, Set.BaseSubject);
    EXPECT_EQ(Made->MessageId, Set.MessageId);
    EXPECT_EQ(Made->References, Set.References);
    EXPECT_EQ(Made->Overview, Set.Overview);

    // Marked, set again and copied, then the record goes: what was taken
    // from it, and what it was given, stays readable.
    Made->SetRead(true);
    EXPECT_TRUE(Made->IsRead());
    EXPECT_EQ(Made->ListText.substr(1), Set.ListText.empty() ? "" : Set.ListText.substr(1));
    const news::TPackedText Subject = Made->BaseSubject;
    Made->SetMessageId("<later@x>");
    Made->SetReferences("<a> <b>");
    Made->Author = std::string("Someone later");
    Made->SetOverview(Over);
    EXPECT_EQ(Made->MessageId, "<later@x>");
    EXPECT_EQ(Made->References, "<a> <b>");
    EXPECT_EQ(Made->Author, "Someone later");
    EXPECT_EQ(Made->Overview, Set.Overview.empty() ? TArticleRec::Make(1, {.Overview = &Over})->Overview.str()
                                                   : Set.Overview.str());
    Made->SetRead(false);
    EXPECT_FALSE(Made->IsRead());
    std::unique_ptr<ui::TObject> Owned = std::move(Made);
    Owned.reset();
    EXPECT_EQ(Subject, Set.BaseSubject);
  }
}

}  // namespace
