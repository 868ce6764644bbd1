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
// looked into: case folding beyond ASCII is the regex's business. The
// machine steps over classes of bytes (each character of a literal its
// own class, every other byte one more), so its table stays small.
class TLiteralSet {
 public:
  // Id is the literal's within the whole scorer.
  void Add(const std::string& literal, int id) { Pending.emplace_back(literal, id); }

  void Build() {
    ClassOf.fill(0);
    Classes = 1;
    for (const auto& [literal, id] : Pending)
      for (char c : literal) {
        const auto b = static_cast<unsigned char>(c) & 0x7F;
        if (ClassOf[b] == 0) ClassOf[b] = static_cast<uint8_t>(Classes++);
      }
    // Upper case steps as lower case does.
    for (int c = 'A'; c <= 'Z'; ++c)
      ClassOf[static_cast<size_t>(c)] = ClassOf[static_cast<size_t>(c - 'A' + 'a')];
    std::vector<std::vector<int>> out(1);
    Next.assign(Classes, 0);
    for (const auto& [literal, id] : Pending) {
      size_t node = 0;
      for (char c : literal) {
        const size_t k = ClassOf[static_cast<unsigned char>(c) & 0x7F];
        if (Next[node * Classes + k] == 0) {
          Next[node * Classes + k] = static_cast<uint32_t>(out.size());
          out.emplace_back();
          Next.resize(Next.size() + Classes, 0);
        }
        node = Next[node * Classes + k];
      }
      out[node].push_back(id);
    }
    // Breadth first: each node's failure is known before its children's.
    std::vector<uint32_t> fail(out.size(), 0), queue;
    for (size_t k = 0; k < Classes; ++k)
      if (Next[k] != 0) queue.push_back(Next[k]);
    for (size_t at = 0; at < queue.size(); ++at) {
      const uint32_t node = queue[at];
      out[node].insert(out[node].end(), out[fail[node]].begin(), out[fail[node]].end());
      for (size_t k = 0; k < Classes; ++k) {
        uint32_t& next = Next[node * Classes + k];
        if (next != 0) {
          fail[next] = Next[fail[node] * Classes + k];
          queue.push_back(next);
        } else {
          next = Next[fail[node] * Classes + k];
        }
      }
    }
    OutStart.assign(out.size() + 1, 0);
    for (size_t n = 0; n < out.size(); ++n)
      OutStart[n + 1] = OutStart[n] + static_cast<uint32_t>(out[n].size());
    Out.clear();
    for (const auto& ids : out) Out.insert(Out.end(), ids.begin(), ids.end());
    // Each step goes straight to the row of the next node, the top bit
    // telling that literals end there.
    for (uint32_t& next : Next)
      next = static_cast<uint32_t>(next * Classes) | (out[next].empty() ? 0u : HasOut);
    for (size_t b = 0; b < StaysAtRoot.size(); ++b) StaysAtRoot[b] = Next[ClassOf[b]] == 0;
    Pending.clear();
  }

  // Calls found(id) for each literal in text; false when text is not all
  // ASCII (the literals found are there all the same).
  template <typename F>
  bool Scan(std::string_view text, F&& found) const {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    // Held here: the calls of found could, for all the compiler knows,
    // change the tables.
    const uint32_t* const steps = Next.data();
    const uint8_t* const classOf = ClassOf.data();
    const bool* const staysAtRoot = StaysAtRoot.data();
    unsigned seen = 0;
    uint32_t row = 0;
    while (at != end) {
      // Most of a header is bytes no literal starts with: from the root
      // they lead nowhere, so they are passed over without a step of the
      // machine (whose steps wait on one another).
      if (row == 0) {
        while (at != end && staysAtRoot[*at]) seen |= *at++;
        if (at == end) break;
      }
      const unsigned b = *at++;
      seen |= b;
      const uint32_t next = steps[row + classOf[b]];
      row = next & ~HasOut;
      if (next & HasOut) {
        const uint32_t node = row / static_cast<uint32_t>(Classes);
        for (uint32_t i = OutStart[node]; i < OutStart[node + 1]; ++i) found(Out[i]);
      }
    }
    return (seen & 0x80) == 0;
  }

 private:
  static constexpr uint32_t HasOut = 0x80000000u;
  std::vector<std::pair<std::string, int>> Pending;
  // Bytes above 127 are of class 0, as any byte no literal holds.
  std::array<uint8_t, 256> ClassOf{};
  // The bytes that leave the machine at its root when it is there.
  std::array<bool, 256> StaysAtRoot{};
  size_t Classes = 1;
  std::vector<uint32_t> Next;
  std::vector<uint32_t> OutStart;
  std::vector<int> Out;
};

// The shortest literal worth looking for.
constexpr size_t MinLiteral = 3;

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

// A positive pattern test with a literal: the rule cannot pass it unless
// the literal is in the header. A literal of a character or two (" " of
// "(casino|lottery) \d+", "@" of "^[a-z]+\d{5,}@") is in nearly every
// header: it would cost the scan a step wherever it stands and spare no
// regex.
bool MayGate(const TNode& node) {
  return node.Kind == TTest::TKind::Regex && !node.Negated && node.Constant < 0 &&
         node.Pattern->Literal().size() >= MinLiteral;
}

}  // namespace

struct TScorer::TState {
  std::vector<TActiveRule> Rules;
  std::vector<std::string> OtherNames;
  std::vector<TLiteralSet> Literals;  // per slot
  std::vector<bool> HasLiterals;      // per slot
  std::vector<uint32_t> Stamps;       // per literal id
  uint32_t Stamp = 0;
  // The rules worth a look for an article: those without a literal that
  // gates them always, the others when one of their literals is there (or
  // its header could not be scanned).
  std::vector<uint64_t> Always;               // a bit per rule
  std::vector<std::vector<int>> GatedBy;      // per literal id
  std::vector<std::vector<int>> GatedInSlot;  // per slot
  std::vector<uint64_t> Candidate;            // a bit per rule, per article
  void Mark(int rule) { Candidate[static_cast<size_t>(rule) >> 6] |= uint64_t{1} << (rule & 63); }
  int64_t Now = 0;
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

  TNode Make(const TTest& test, std::string_view group) {
    TNode node;
    node.Kind = test.Kind;
    node.Negated = test.Negated;
    node.Number = test.Number;
    node.All = test.All;
    if (test.Kind == TTest::TKind::Group)
      for (const TTest& member : test.Members) node.Members.push_back(Make(member, group));
    if (test.Kind != TTest::TKind::Regex) return node;
    node.Pattern = test.Pattern.get();
    if (test.Field == TField::Newsgroup) {
      node.Constant = node.Pattern->Matches(group) ? 1 : 0;
      return node;
    }
    node.Slot = SlotOf(test);
    return node;
  }

  // A gate's literal joins its header's set. Only gates are looked for:
  // the literal of another test would cost the scan steps in every article
  // to spare a regex in the few that get that far.
  void Register(TNode& node, std::map<std::pair<int, std::string>, int>& ids) {
    const auto key = std::make_pair(node.Slot, node.Pattern->Literal());
    auto [at, fresh] = ids.try_emplace(key, static_cast<int>(ids.size()));
    node.Literal = at->second;
    if (!fresh) return;
    if (Literals.size() <= static_cast<size_t>(node.Slot)) {
      Literals.resize(static_cast<size_t>(node.Slot) + 1);
      HasLiterals.resize(static_cast<size_t>(node.Slot) + 1, false);
    }
    Literals[static_cast<size_t>(node.Slot)].Add(key.second, node.Literal);
    HasLiterals[static_cast<size_t>(node.Slot)] = true;
  }

  // The values of the other headers, from the overview's extra fields.
  void ReadOthers() {
    for (size_t i = 0; i < OtherNames.size(); ++i) Values[FirstOtherSlot + i] = {};
    std::string_view extra = Article->Extra;
    while (!extra.empty()) {
      const size_t tab = extra.find('\t');
      const std::string_view field = extra.substr(0, tab);
      const size_t colon = field.find(':');
      if (colon != std::string_view::npos) {
        const std::string_view name = field.substr(0, colon);
        for (size_t i = 0; i < OtherNames.size(); ++i)
          if (SameWord(name, OtherNames[i])) {
            std::string_view value = field.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            Values[FirstOtherSlot + i] = value;
          }
      }
      if (tab == std::string_view::npos) break;
      extra.remove_prefix(tab + 1);
    }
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
    bool never = false;
    for (const TTest& test : rule.Tests) {
      active.Tests.push_back(State->Make(test, group));
      const TNode& node = active.Tests.back();
      // A test of the group alone that fails rules out a rule of all tests.
      if (rule.All && node.Constant >= 0 && (node.Constant == 1) == node.Negated) never = true;
    }
    if (!never) State->Rules.push_back(std::move(active));
  }
  TState& s = *State;
  const size_t slots = FirstOtherSlot + s.OtherNames.size();
  s.GatedInSlot.resize(slots);
  s.Always.assign((s.Rules.size() + 63) / 64, 0);
  for (size_t r = 0; r < s.Rules.size(); ++r) s.Always[r >> 6] |= uint64_t{1} << (r & 63);
  for (size_t r = 0; r < s.Rules.size(); ++r) {
    TActiveRule& rule = s.Rules[r];
    // Of all tests, one gate is enough, the one of the longest literal; of
    // any, every test must be one.
    std::vector<TNode*> gates;
    for (TNode& node : rule.Tests) {
      if (MayGate(node)) {
        if (!rule.Rule->All || gates.empty())
          gates.push_back(&node);
        else if (node.Pattern->Literal().size() > gates[0]->Pattern->Literal().size())
          gates[0] = &node;
      } else if (!rule.Rule->All) {
        gates.clear();
        break;
      }
    }
    if (gates.empty()) continue;
    s.Always[r >> 6] &= ~(uint64_t{1} << (r & 63));
    for (TNode* gate : gates) {
      s.Register(*gate, ids);
      if (s.GatedBy.size() < ids.size()) s.GatedBy.resize(ids.size());
      s.GatedBy[static_cast<size_t>(gate->Literal)].push_back(static_cast<int>(r));
      s.GatedInSlot[static_cast<size_t>(gate->Slot)].push_back(static_cast<int>(r));
    }
  }
  for (TLiteralSet& set : s.Literals) set.Build();
  s.Stamps.assign(ids.size(), 0);
  s.Values.resize(slots);
  s.Known.resize(slots);
  s.HasLiterals.resize(std::max(s.HasLiterals.size(), slots), false);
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
  if (!s.OtherNames.empty()) s.ReadOthers();
  s.Candidate = s.Always;
  const auto found = [&s](int id) {
    s.Stamps[static_cast<size_t>(id)] = s.Stamp;
    for (int r : s.GatedBy[static_cast<size_t>(id)]) s.Mark(r);
  };
  for (size_t slot = 0; slot < s.Values.size(); ++slot)
    s.Known[slot] = s.HasLiterals[slot] && s.Literals[slot].Scan(s.Values[slot], found);
  for (size_t slot = 0; slot < s.Values.size(); ++slot)
    if (!s.Known[slot])
      for (int r : s.GatedInSlot[slot]) s.Mark(r);

  // The candidates in file order, lowest bit first.
  int64_t total = 0;
  for (size_t word = 0; word < s.Candidate.size(); ++word)
    for (uint64_t bits = s.Candidate[word]; bits != 0; bits &= bits - 1) {
      const TActiveRule& rule = s.Rules[word * 64 + static_cast<size_t>(__builtin_ctzll(bits))];
      bool hit = rule.Rule->All;
      for (const TNode& test : rule.Tests)
        if (s.Eval(test) != rule.Rule->All) {
          hit = !rule.Rule->All;
          break;
        }
      if (!hit) continue;
      if (matched) matched->push_back(rule.Rule);
      if (rule.Rule->Stop) return rule.Rule->Score;
      total += rule.Rule->Score;
    }
  return static_cast<int32_t>(
      std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace score
