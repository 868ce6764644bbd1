#include "score/Scorer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>

namespace score {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The literals of the patterns on one header, found in one pass over it
// (Aho-Corasick over lower-case ASCII). Text that is not all ASCII is not
// looked into: case folding beyond ASCII is the regex's business.
class TLiteralSet {
 public:
  TLiteralSet() { Nodes.emplace_back(); }
  // The id of this literal (lower-case ASCII) within the whole scorer.
  void Add(const std::string& literal, int id) {
    int node = 0;
    for (char c : literal) {
      const auto k = static_cast<unsigned char>(c) & 0x7F;
      if (Nodes[node].Next[k] == 0) {
        Nodes[node].Next[k] = static_cast<int32_t>(Nodes.size());
        Nodes.emplace_back();
      }
      node = Nodes[node].Next[k];
    }
    Nodes[node].Out.push_back(id);
  }
  // Turns the tree into a machine that never steps back.
  void Build() {
    std::vector<int32_t> fail(Nodes.size(), 0), queue;
    for (int32_t& next : Nodes[0].Next)
      if (next != 0) queue.push_back(next);
    for (size_t at = 0; at < queue.size(); ++at) {
      const int32_t node = queue[at];
      const std::vector<int>& inherited = Nodes[fail[node]].Out;
      Nodes[node].Out.insert(Nodes[node].Out.end(), inherited.begin(), inherited.end());
      for (int k = 0; k < 128; ++k) {
        int32_t& next = Nodes[node].Next[k];
        if (next != 0) {
          fail[next] = Nodes[fail[node]].Next[k];
          queue.push_back(next);
        } else {
          next = Nodes[fail[node]].Next[k];
        }
      }
    }
  }
  // Stamps each literal found in text; false when text is not all ASCII.
  bool Scan(std::string_view text, std::vector<uint32_t>& stamps, uint32_t stamp) const {
    int32_t node = 0;
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 128) return false;
      node = Nodes[node].Next[static_cast<unsigned char>(Lower(c))];
      for (int id : Nodes[node].Out) stamps[static_cast<size_t>(id)] = stamp;
    }
    return true;
  }

 private:
  struct TNode {
    std::array<int32_t, 128> Next{};
    std::vector<int> Out;
  };
  std::vector<TNode> Nodes;
};

// The header slots: the five named ones, then one per other header name.
enum : int { SubjectSlot, FromSlot, DateSlot, MessageIdSlot, ReferencesSlot, FirstOtherSlot };

struct TNode {
  TTest::TKind Kind = TTest::TKind::Regex;
  bool Negated = false;
  int Slot = 0;
  int Literal = -1;
  const TRegex* Pattern = nullptr;
  // A test whose answer is the same for every article of the group.
  int8_t Constant = -1;
  int64_t Number = 0;
  bool All = true;
  std::vector<TNode> Members;
};

struct TActiveRule {
  const TRule* Rule = nullptr;
  std::vector<TNode> Tests;
};

}  // namespace

struct TScorer::TState {
  std::vector<TActiveRule> Rules;
  std::vector<std::string> OtherNames;
  std::vector<TLiteralSet> Literals;  // per slot
  std::vector<bool> HasLiterals;      // per slot
  std::vector<uint32_t> Stamps;       // per literal id
  uint32_t Stamp = 0;
  int64_t Now = 0;
  bool UsesAge = false;
  // Per article.
  std::vector<std::string_view> Values;
  std::vector<bool> Known;
  const TArticleFields* Article = nullptr;
  std::optional<int64_t> Age;
  bool AgeRead = false;

  int SlotOf(const TTest& test) {
    switch (test.Field) {
      case TField::Subject:
        return SubjectSlot;
      case TField::From:
        return FromSlot;
      case TField::Date:
        return DateSlot;
      case TField::MessageId:
        return MessageIdSlot;
      case TField::References:
        return ReferencesSlot;
      default:
        break;
    }
    for (size_t i = 0; i < OtherNames.size(); ++i)
      if (OtherNames[i] == test.OtherName) return FirstOtherSlot + static_cast<int>(i);
    OtherNames.push_back(test.OtherName);
    return FirstOtherSlot + static_cast<int>(OtherNames.size() - 1);
  }

  TNode Make(const TTest& test, std::string_view group, std::map<std::pair<int, std::string>, int>& ids) {
    TNode node;
    node.Kind = test.Kind;
    node.Negated = test.Negated;
    node.Number = test.Number;
    node.All = test.All;
    if (test.Kind == TTest::TKind::Age) UsesAge = true;
    if (test.Kind == TTest::TKind::Group)
      for (const TTest& member : test.Members) node.Members.push_back(Make(member, group, ids));
    if (test.Kind != TTest::TKind::Regex) return node;
    node.Pattern = test.Pattern.get();
    if (test.Field == TField::Newsgroup) {
      node.Constant = node.Pattern->Matches(group) ? 1 : 0;
      return node;
    }
    node.Slot = SlotOf(test);
    if (!node.Pattern->Literal().empty()) {
      const auto key = std::make_pair(node.Slot, node.Pattern->Literal());
      auto [at, fresh] = ids.try_emplace(key, static_cast<int>(ids.size()));
      node.Literal = at->second;
      if (fresh) {
        if (Literals.size() <= static_cast<size_t>(node.Slot)) {
          Literals.resize(static_cast<size_t>(node.Slot) + 1);
          HasLiterals.resize(static_cast<size_t>(node.Slot) + 1, false);
        }
        Literals[static_cast<size_t>(node.Slot)].Add(key.second, node.Literal);
        HasLiterals[static_cast<size_t>(node.Slot)] = true;
      }
    }
    return node;
  }

  std::string_view Other(std::string_view name) const {
    std::string_view extra = Article->Extra;
    while (!extra.empty()) {
      const size_t tab = extra.find('\t');
      const std::string_view field = extra.substr(0, tab);
      const size_t colon = field.find(':');
      if (colon != std::string_view::npos && SameWord(field.substr(0, colon), name)) {
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return value;
      }
      if (tab == std::string_view::npos) break;
      extra.remove_prefix(tab + 1);
    }
    return {};
  }

  bool Eval(const TNode& node) {
    bool result = false;
    switch (node.Kind) {
      case TTest::TKind::Regex:
        if (node.Constant >= 0) {
          result = node.Constant == 1;
        } else {
          const auto slot = static_cast<size_t>(node.Slot);
          if (node.Literal >= 0 && Known[slot] && Stamps[static_cast<size_t>(node.Literal)] != Stamp)
            result = false;
          else
            result = node.Pattern->Matches(Values[slot]);
        }
        break;
      case TTest::TKind::Lines:
        result = Article->Lines > node.Number;
        break;
      case TTest::TKind::Bytes:
        result = Article->Bytes > node.Number;
        break;
      case TTest::TKind::Age:
        if (!AgeRead) {
          AgeRead = true;
          if (const auto when = ReadArticleDate(Article->Date))
            Age = std::max<int64_t>(0, (Now - *when) / 86400);
        }
        result = Age && *Age <= node.Number;
        break;
      case TTest::TKind::Group:
        result = node.All;
        for (const TNode& member : node.Members)
          if (Eval(member) != node.All) {
            result = !node.All;
            break;
          }
        break;
    }
    return result != node.Negated;
  }
};

TScorer::TScorer(const TScoreFile& file, std::string_view group, int32_t today, int64_t now)
    : State(std::make_unique<TState>()) {
  State->Now = now;
  std::vector<bool> takes(file.Sections.size());
  for (size_t i = 0; i < file.Sections.size(); ++i) takes[i] = file.Sections[i].Matches(group);
  std::map<std::pair<int, std::string>, int> ids;
  for (const TRule& rule : file.Rules) {
    if (rule.Section >= takes.size() || !takes[rule.Section] || rule.ExpiredOn(today)) continue;
    TActiveRule active;
    active.Rule = &rule;
    for (const TTest& test : rule.Tests) active.Tests.push_back(State->Make(test, group, ids));
    State->Rules.push_back(std::move(active));
  }
  for (TLiteralSet& set : State->Literals) set.Build();
  State->Stamps.assign(ids.size(), 0);
  const size_t slots = FirstOtherSlot + State->OtherNames.size();
  State->Values.resize(slots);
  State->Known.resize(slots);
  State->HasLiterals.resize(std::max(State->HasLiterals.size(), slots), false);
}

TScorer::~TScorer() = default;

bool TScorer::Empty() const { return State->Rules.empty(); }

int32_t TScorer::Score(const TArticleFields& article, std::vector<const TRule*>* matched) {
  TState& s = *State;
  if (s.Rules.empty()) return 0;
  s.Article = &article;
  s.AgeRead = false;
  s.Age.reset();
  if (++s.Stamp == 0) {
    std::fill(s.Stamps.begin(), s.Stamps.end(), 0);
    s.Stamp = 1;
  }
  s.Values[SubjectSlot] = article.Subject;
  s.Values[FromSlot] = article.From;
  s.Values[DateSlot] = article.Date;
  s.Values[MessageIdSlot] = article.MessageId;
  s.Values[ReferencesSlot] = article.References;
  for (size_t i = 0; i < s.OtherNames.size(); ++i) s.Values[FirstOtherSlot + i] = s.Other(s.OtherNames[i]);
  for (size_t slot = 0; slot < s.Values.size(); ++slot)
    s.Known[slot] = s.HasLiterals[slot] && s.Literals[slot].Scan(s.Values[slot], s.Stamps, s.Stamp);

  int64_t total = 0;
  for (const TActiveRule& rule : s.Rules) {
    bool hit = rule.Rule->All;
    for (const TNode& test : rule.Tests)
      if (s.Eval(test) != rule.Rule->All) {
        hit = !rule.Rule->All;
        break;
      }
    if (!hit) continue;
    if (matched) matched->push_back(rule.Rule);
    if (rule.Rule->Stop) {
      total = rule.Rule->Score;
      break;
    }
    total += rule.Rule->Score;
  }
  return static_cast<int32_t>(
      std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace score
