#include "news/ArticleRec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <unordered_map>

#include "config/StoredState.h"
#include "news/ArticleFetch.h"
#include "news/HeaderText.h"
#include "news/ReferenceThreads.h"

namespace news {

namespace {

// The limits count characters, never cutting one.
std::string_view Cut(std::string_view Text, size_t Limit) {
  return Text.substr(0, BytesOfChars(Text, Limit));
}

std::string_view CutAuthor(std::string_view Author) {
  return Author.empty() ? std::string_view("?") : Cut(Author, MaxAuthor);
}

std::string_view LastReferences(std::string_view Refs) {
  if (Refs.size() <= MaxReferences) return Refs;
  // The closest ancestors stand last; a Message-ID cut in two is dropped.
  Refs = Refs.substr(Refs.size() - MaxReferences);
  const size_t Blank = Refs.find_first_of(" \t");
  return Blank == std::string_view::npos ? std::string_view() : Refs.substr(Blank + 1);
}

// The overview fields, a TAB between two, as SetOverview joins them.
std::array<std::string_view, 11> OverviewPieces(const TOverviewLine& Line) {
  return {Line.Subject, "\t", Line.From,  "\t", Line.Date, "\t",
          Line.Bytes,   "\t", Line.Lines, "\t", Line.Extra};
}

}  // namespace

TArticleRec::TArticleRec(int32_t Number, std::string_view ListText, std::string_view Author,
                         std::string_view BaseSubject)
    : Number(Number),
      ListText(Cut(ListText, MaxListText)),
      Author(CutAuthor(Author)),
      BaseSubject(Cut(BaseSubject, MaxBaseSubject)) {}

std::unique_ptr<TArticleRec> TArticleRec::Make(int32_t Number, const TArticleTexts& Texts) {
  const std::string_view Own[] = {Cut(Texts.ListText, MaxListText), CutAuthor(Texts.Author),
                                  Cut(Texts.BaseSubject, MaxBaseSubject), Cut(Texts.MessageId, MaxMessageId),
                                  LastReferences(Texts.References)};
  if (!Texts.Overview) return Lay(Number, Own, {});
  const std::array<std::string_view, 11> Fields = OverviewPieces(*Texts.Overview);
  return Lay(Number, Own, Fields);
}

std::unique_ptr<TArticleRec> TArticleRec::Lay(int32_t Number, std::span<const std::string_view, 5> Own,
                                              std::span<const std::string_view> Fields) {
  size_t Room = TPackedText::LodgingFor(Fields);
  for (const std::string_view& Text : Own) Room += TPackedText::LodgingFor({&Text, 1});
  static_assert(alignof(TArticleRec) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && sizeof(TArticleRec) % 2 == 0);
  char* const Block = static_cast<char*>(::operator new(sizeof(TArticleRec) + Room));
  std::unique_ptr<TArticleRec> Rec(new (Block) TArticleRec(Number));
  TPackedText* const Texts[] = {&Rec->ListText, &Rec->Author, &Rec->BaseSubject, &Rec->MessageId,
                                &Rec->References};
  char* At = Block + sizeof(TArticleRec);
  for (size_t I = 0; I < Own.size(); ++I) At = Texts[I]->LodgeAt(At, Own.subspan(I, 1));
  Rec->Overview.LodgeAt(At, Fields);
  return Rec;
}

void TArticleRec::SetRead(bool Read) {
  if (ListText.empty()) ListText = std::string_view(&UnreadMark, 1);
  ListText.SetAt(0, Read ? ReadMark : UnreadMark);
}

void TArticleRec::SetMessageId(std::string_view Id) { MessageId = Cut(Id, MaxMessageId); }

void TArticleRec::SetReferences(std::string_view Refs) { References = LastReferences(Refs); }

void TArticleRec::SetOverview(const TOverviewLine& Line) { Overview.AssignJoined(OverviewPieces(Line)); }

bool TArticleRec::HasReplySubject() const {
  // ListText: the read mark, the number, a blank, the subject.
  const size_t Blank = ListText.find(' ', 1);
  if (Blank == std::string::npos) return false;
  const std::string_view Subject = std::string_view(ListText).substr(Blank + 1);
  return StripReply(Subject).size() < Subject.size();
}

bool SortByNumber(const config::TNewsParams& Params) {
  return Params.SortOrder.Get() == config::SortOrderNumber;
}
bool SortByReferences(const config::TNewsParams& Params) {
  return Params.SortOrder.Get() == config::SortOrderReferences;
}
bool SortByThread(const config::TNewsParams& Params) {
  return !SortByNumber(Params) && !SortByReferences(Params);
}

TArticleCollection::TArticleCollection(const config::TNewsParams& Params, int Limit, int Delta)
    : ui::TSortedCollection(Limit, Delta), Params_(Params) {}

int TArticleCollection::Insert(std::unique_ptr<ui::TObject> Item) {
  if (!SortByReferences(Params_)) return ui::TSortedCollection::Insert(std::move(Item));
  auto* Article = static_cast<TArticleRec*>(Item.get());
  std::vector<std::unique_ptr<TArticleRec>> One;
  One.emplace_back(static_cast<TArticleRec*>(Item.release()));
  InsertAll(std::move(One));
  return IndexOf(Article);
}

ui::TKey TArticleCollection::KeyOf(const ui::TObject* Item) const {
  const auto* Article = static_cast<const TArticleRec*>(Item);
  if (SortByThread(Params_)) return std::string_view(Article->BaseSubject);
  return Article->Number;
}

int TArticleCollection::Compare(const ui::TKey& Key1, const ui::TKey& Key2) const {
  if (SortByThread(Params_)) return ui::CompareBytes(ui::KeyText(Key1), ui::KeyText(Key2));
  const int32_t A = ui::KeyNumber(Key1), B = ui::KeyNumber(Key2);
  return A < B ? -1 : (A > B ? 1 : 0);
}

bool TArticleCollection::Search(const ui::TKey& Key, int& Index) const {
  if (SortByNumber(Params_)) return ui::TSortedCollection::Search(Key, Index);
  if (SortByReferences(Params_)) {
    // Insert arranges the whole list; nothing is found by its key.
    Index = Count();
    return false;
  }
  const std::string_view Subject = ui::KeyText(Key);
  for (int I = Count() - 1; I >= 0; --I)
    if (Article(I)->BaseSubject == Subject) {
      Index = I + 1;
      return false;
    }
  Index = Count();
  return false;
}

std::vector<std::unique_ptr<TArticleRec>> TArticleCollection::TakeAll() {
  // From the back, so that no removal moves the items behind it.
  std::vector<std::unique_ptr<TArticleRec>> Items;
  Items.reserve(static_cast<size_t>(Count()));
  while (Count() > 0) {
    std::unique_ptr<ui::TObject> Item = AtRemove(Count() - 1);
    Items.emplace_back(static_cast<TArticleRec*>(Item.release()));
  }
  std::reverse(Items.begin(), Items.end());
  return Items;
}

namespace {

// Every number rises above the one before it, the first above After.
bool RisesAbove(const std::vector<std::unique_ptr<TArticleRec>>& Items, int64_t After) {
  for (size_t I = 0; I < Items.size(); ++I) {
    if (I + PrefetchDistance < Items.size()) PrefetchArticle(Items[I + PrefetchDistance].get());
    if (Items[I]->Number <= After) return false;
    After = Items[I]->Number;
  }
  return true;
}

}  // namespace

void TArticleCollection::InsertAll(std::vector<std::unique_ptr<TArticleRec>> Items) {
  // By number a fetch hands over rising numbers above those listed: they
  // are the end of the list as they stand, and the list's records are not
  // looked at again.
  if (SortByNumber(Params_) &&
      RisesAbove(Items, Count() > 0 ? int64_t{Article(Count() - 1)->Number} : INT64_MIN)) {
    Reserve(Count() + static_cast<int>(Items.size()));
    for (auto& Item : Items) AtInsert(Count(), std::move(Item));
    return;
  }
  // Inserting one at a time costs a search and a move of the items behind
  // each new one; the orders it makes are built here directly. What the
  // collection holds already stands first, as if inserted before.
  std::vector<std::unique_ptr<TArticleRec>> All = TakeAll();
  All.reserve(All.size() + Items.size());
  for (auto& Item : Items) All.push_back(std::move(Item));

  std::vector<std::unique_ptr<TArticleRec>> Ordered;
  Ordered.reserve(All.size());
  if (SortByReferences(Params_)) {
    std::vector<TThreadItem> Items;
    Items.reserve(All.size());
    for (const auto& Item : All)
      Items.push_back({Item->Number, Item->MessageId, Item->References, Item->BaseSubject,
                       !Item->References.empty() || Item->HasReplySubject()});
    for (const TThreadPlace& Place : ThreadByReferences(Items)) {
      All[Place.Item]->Depth = Place.Depth;
      Ordered.push_back(std::move(All[Place.Item]));
    }
  } else if (SortByNumber(Params_)) {
    // Ascending numbers; of equal numbers the first inserted stays. A
    // fetch hands them over in order already, which is cheap to see.
    const auto ByNumber = [](const auto& A, const auto& B) { return A->Number < B->Number; };
    if (!std::is_sorted(All.begin(), All.end(), ByNumber)) std::stable_sort(All.begin(), All.end(), ByNumber);
    for (auto& Item : All)
      if (Ordered.empty() || Ordered.back()->Number != Item->Number) Ordered.push_back(std::move(Item));
  } else {
    // Each article joins the end of its thread, so threads stand in the
    // order of their first article and keep their articles' order.
    std::unordered_map<std::string_view, size_t> ThreadOf;
    std::vector<size_t> Thread(All.size());
    for (size_t I = 0; I < All.size(); ++I)
      Thread[I] = ThreadOf.try_emplace(All[I]->BaseSubject, ThreadOf.size()).first->second;
    std::vector<size_t> Start(ThreadOf.size() + 1, 0);
    for (size_t T : Thread) ++Start[T + 1];
    for (size_t T = 1; T < Start.size(); ++T) Start[T] += Start[T - 1];
    Ordered.resize(All.size());
    for (size_t I = 0; I < All.size(); ++I) Ordered[Start[Thread[I]]++] = std::move(All[I]);
  }
  for (auto& Item : Ordered) AtInsert(Count(), std::move(Item));
}

std::unique_ptr<TArticleCollection> ReorderArticles(TArticleCollection& List, int Capacity) {
  auto Ordered = std::make_unique<TArticleCollection>(List.Params(), Capacity, 25);
  // As fetched, in number order: so a thread's articles ascend also after
  // the reply trees, which put a thread in another order.
  std::vector<std::unique_ptr<TArticleRec>> Items = List.TakeAll();
  const auto ByNumber = [](const auto& A, const auto& B) { return A->Number < B->Number; };
  if (!std::is_sorted(Items.begin(), Items.end(), ByNumber))
    std::stable_sort(Items.begin(), Items.end(), ByNumber);
  Ordered->InsertAll(std::move(Items));
  return Ordered;
}

}  // namespace news
