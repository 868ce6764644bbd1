#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "score/ScoreFile.h"

// The score an article gets from a score file, from its overview fields
// alone (no request to the server per article).
namespace score {

// An article as its overview gives it. Subject and From decoded to UTF-8
// (the patterns are written for the text people read); the rest as sent.
struct TArticleFields {
  std::string_view Subject;
  std::string_view From;
  std::string_view Date;
  std::string_view MessageId;
  std::string_view References;
  int64_t Bytes = 0;
  int64_t Lines = 0;
  // The overview's fields past the counts, a TAB between two, each
  // "Name: value" (Xref among them on most servers).
  std::string_view Extra;
};

// A Date header (RFC 5322 3.3, with the obsolete zone names) as seconds
// since 1970 UTC; nothing when it cannot be read.
std::optional<int64_t> ReadArticleDate(std::string_view date);

// The rules of one score file that apply to one group, ready to score its
// articles one after another. Many rules are told apart from a header in
// one pass over it: a rule whose pattern holds a literal the header lacks
// costs no regex match.
class TScorer {
 public:
  // The rules of File whose section takes Group and that have not expired
  // by Today (a day number); Now (seconds since 1970) is what Age counts
  // from. File must outlive the scorer.
  TScorer(const TScoreFile& file, std::string_view group, int32_t today, int64_t now);
  ~TScorer();
  TScorer(const TScorer&) = delete;
  TScorer& operator=(const TScorer&) = delete;

  // No rule applies: every article scores 0.
  bool Empty() const;
  // The article's total, within the range of int32_t: the scores of the
  // rules that match, in file order, added up; a matching `=N` rule ends
  // it with N. Matched, when given, gets those rules in order.
  int32_t Score(const TArticleFields& article, std::vector<const TRule*>* matched = nullptr);

 private:
  struct TState;
  std::unique_ptr<TState> State;
};

}  // namespace score
