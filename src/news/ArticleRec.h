#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/NewsParams.h"
#include "news/Overview.h"
#include "news/PackedText.h"
#include "ui/collection/Collection.h"

// The unread articles of the open group: one record per article, held in
// the order the user chose (by number or by thread).
namespace news {

// The limits of a record's strings.
inline constexpr size_t MaxListText = 75;
inline constexpr size_t MaxAuthor = 25;
inline constexpr size_t MaxBaseSubject = 75;
// RFC 5536 3.1.3: a Message-ID has at most 250 octets.
inline constexpr size_t MaxMessageId = 250;
// References beyond this keep their last (closest) Message-IDs.
inline constexpr size_t MaxReferences = 2048;
// The list line indents a reply two columns per level, up to this depth.
inline constexpr int MaxIndentDepth = 10;

// The read mark is the first character of ListText.
inline constexpr char UnreadMark = ' ';
inline constexpr char ReadMark = '*';

// The texts a listed article is made with at once (TArticleRec::Make).
struct TArticleTexts {
  std::string_view ListText = {}, Author = {}, BaseSubject = {}, MessageId = {}, References = {};
  // Its overview fields (see TArticleRec::SetOverview); none when it came
  // without an overview.
  const TOverviewLine* Overview = nullptr;
};

// One listed article. The strings are as the list shows them: under a
// UTF-8 locale decoded to UTF-8 (news/HeaderText.h), else bytes as the
// server sent them; the limits count characters.
class TArticleRec : public ui::TObject {
 public:
  // Each string is cut to its limit; an empty Author becomes "?".
  TArticleRec(int32_t Number, std::string_view ListText, std::string_view Author,
              std::string_view BaseSubject);
  // A record with all its texts, cut as the constructor and the setters
  // cut them, in a single allocation: a list of many thousands is made
  // and freed at the allocator's cost of one block per article. A text set
  // again later takes a block of its own.
  static std::unique_ptr<TArticleRec> Make(int32_t Number, const TArticleTexts& Texts);
  // A record from Make is larger than the type; the block is given back
  // whole, whatever its size.
  static void operator delete(void* Block) { ::operator delete(Block); }

  int32_t Number;
  // Its depth in its reply tree while the list is sorted by References.
  int Depth = 0;
  // What the score file gave it (news/Scoring.h), once Scored.
  int32_t Score = 0;
  bool Scored = false;
  // The read mark, the number as the server wrote it, a blank, the subject.
  TPackedText ListText;
  // The poster's name from the From header; "?" until known.
  TPackedText Author;
  // The subject without one leading reply prefix: the thread key.
  TPackedText BaseSubject;
  // The article's Message-ID and References, for the reply trees; empty
  // when the server was not asked for them.
  TPackedText MessageId;
  TPackedText References;
  // The overview fields the score file looks at besides MessageId and
  // References: subject, From, date, bytes, lines and the fields past them
  // as the server sent them, a TAB between two (see SetOverview). Empty
  // for an article that came without an overview.
  TPackedText Overview;

  // Set MessageId and References, cut to their limits (References keeps
  // whole Message-IDs from its end).
  void SetMessageId(std::string_view Id);
  void SetReferences(std::string_view Refs);
  void SetOverview(const TOverviewLine& Line);
  // The subject had a reply prefix (ListText shows it).
  bool HasReplySubject() const;

  bool IsRead() const { return !ListText.empty() && ListText[0] == ReadMark; }
  void SetRead(bool Read);

 private:
  explicit TArticleRec(int32_t Number) noexcept : Number(Number) {}
  // Make's block: the five texts of Own, then the pieces of the overview.
  static std::unique_ptr<TArticleRec> Lay(int32_t Number, std::span<const std::string_view, 5> Own,
                                          std::span<const std::string_view> Fields);
};

// The article list. It orders itself by the SortOrder of the parameter
// record it was made with, read at every call: 0 by ascending number (a second article with a number already
// present is refused), 2 as reply trees by References (ThreadByReferences;
// each record's Depth is set; duplicates are kept), any other value by
// thread (each article goes right behind the last one with the same
// BaseSubject, or at the end when there is none; duplicates are kept). It
// owns its records.
class TArticleCollection : public ui::TSortedCollection {
 public:
  explicit TArticleCollection(const config::TNewsParams& Params, int Limit = 50, int Delta = 25);

  // The parameter record whose SortOrder orders the list.
  const config::TNewsParams& Params() const { return Params_; }

  TArticleRec* Article(int Index) const { return AtAs<TArticleRec>(Index); }

  ui::TKey KeyOf(const ui::TObject* Item) const override;
  int Compare(const ui::TKey& Key1, const ui::TKey& Key2) const override;
  // By thread: false, with Index just behind the last item whose
  // BaseSubject equals Key exactly, or Count when there is none.
  bool Search(const ui::TKey& Key, int& Index) const override;
  // By References the whole list is arranged anew around the new record.
  int Insert(std::unique_ptr<ui::TObject> Item) override;

  // Inserts every record of Items, in their order, with the same result as
  // inserting them one at a time, but in time linear in the list (plus a
  // sort). The collection must hold only what its own insertion put there.
  void InsertAll(std::vector<std::unique_ptr<TArticleRec>> Items);
  // Removes every record, in collection order, without destroying it.
  std::vector<std::unique_ptr<TArticleRec>> TakeAll();

 private:
  const config::TNewsParams& Params_;
};

// True when the list is ordered by subject thread (the record's SortOrder
// neither 0 nor 2).
bool SortByThread(const config::TNewsParams& Params);
// True when the list is arranged as reply trees (SortOrder 2).
bool SortByReferences(const config::TNewsParams& Params);
// True when the list is in number order (SortOrder 0).
bool SortByNumber(const config::TNewsParams& Params);

// A new collection of the given initial capacity (growth 25) holding the
// records of List, ordered by the SortOrder now in force in List's record. List is left
// empty.
std::unique_ptr<TArticleCollection> ReorderArticles(TArticleCollection& List, int Capacity);

// A pass over a long list asks for the record this many ahead: each
// record is a heap block of its own, and a pass that waits for each in
// turn takes longer than its work.
inline constexpr int PrefetchDistance = 24;
// Asks for the record's block; with Texts also the lines after its fields,
// where its list line, author and thread subject begin.
inline void PrefetchArticle(const TArticleRec* Article, bool Texts = false) {
  const char* At = reinterpret_cast<const char*>(Article);
  __builtin_prefetch(At);
  if (Texts)
    for (int Line = 1; Line < 4; ++Line) __builtin_prefetch(At + 64 * Line);
}

}  // namespace news
