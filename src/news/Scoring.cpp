/*
 * Keeps the parsed score file in step with the disk, turns list records into the fields a scorer
 * tests, and writes new rules for the focused article. RefreshScoreFile loads the file, drops the
 * cached scorer and raises Generation. ScorerFor then builds a scorer for one group and day, and
 * ScoreArticles runs it over the list before it marks records read or takes them out. A Generation
 * that differs from ScoredGeneration makes the older scores void. ScorerFor has to run before
 * ScoreAll, because the worker scorers are built from the Group, Day and Now it stored.
 */
#include "news/Scoring.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>

#include "mime/HeaderWords.h"
#include "net/server/LogWindow.h"
#include "news/ArticleList.h"
#include "news/HeaderText.h"
#include "news/SessionState.h"
#include "sys/AtomicFile.h"
#include "sys/Clock.h"
#include "sys/FileRead.h"
#include "sys/FileStatus.h"
#include "ui/core/Commands.h"
#include "ui/widgets/MsgBox.h"

namespace news {

namespace {

constexpr size_t MaxRuleName = 60;
constexpr size_t MaxShownRules = 12;

// The stamps come in the order of files, so two results can be compared as whole vectors.
std::vector<sys::TFileStamp> StampsOf(const std::vector<std::string>& files) {
  std::vector<sys::TFileStamp> stamps;
  for (const std::string& file : files) stamps.push_back(sys::StampOf(file));
  return stamps;
}

// The local wall clock as seconds since the epoch. mktime counts years from 1900 and months from
// 0, so March 2024 goes in as 124 and 2.
int64_t NowSeconds() {
  const sys::TDateTime now = sys::LocalNow();
  std::tm local{};
  local.tm_year = now.Year - 1900;
  local.tm_mon = now.Month - 1;
  local.tm_mday = now.Day;
  local.tm_hour = now.Hour;
  local.tm_min = now.Minute;
  local.tm_sec = now.Second;
  // A negative value lets mktime work out whether daylight saving time applies; 0 would put summer
  // times an hour off where clocks change.
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

// A field that is empty, does not start with a number or overflows gives 0, since from_chars then
// leaves value alone. Digits before other text count: "12x" gives 12.
int64_t Count(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Header text as the patterns see it: UTF-8 whatever the locale.
std::string_view Decoded(std::string_view raw, std::string& buffer) {
  // The result points into raw or into buffer, so it holds only while both live and buffer is not
  // filled again.
  if (!NeedsDecoding(raw)) return raw;
  buffer = mime::DecodeHeader(raw);
  return buffer;
}

// The subject of a list line: what follows the read mark and the number.
std::string_view ListSubject(const TArticleRec& article) {
  // The search starts at 1 because the read mark in position 0 may itself be a blank. In " 42
  // Lunch" it finds the blank at 3 and returns "Lunch".
  const size_t blank = article.ListText.find(' ', 1);
  return blank == std::string::npos ? std::string_view()
                                    : std::string_view(article.ListText).substr(blank + 1);
}

// Text for a comment or a rule's name: one line, no control characters.
std::string OneLine(std::string_view text, size_t limit) {
  std::string out;
  // Without the cast, bytes of 128 and up would be negative where char is signed, and every UTF-8
  // letter beyond ASCII would turn into blanks.
  for (char c : text) out += static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c;
  return CutToChars(out, limit);
}

// The subject without any reply prefixes ("Re:", "re: re:").
std::string_view ThreadSubject(std::string_view subject) {
  // Each pass either takes off three characters or returns, so the loop ends. "Re: re: Lunch"
  // gives "Lunch", and a bare "Re:" gives an empty view.
  for (;;) {
    while (!subject.empty() && subject.front() == ' ') subject.remove_prefix(1);
    if (subject.size() >= 3 && (subject[0] == 'R' || subject[0] == 'r') &&
        (subject[1] == 'E' || subject[1] == 'e') && subject[2] == ':')
      subject.remove_prefix(3);
    else
      return subject;
  }
}

// The first Message-ID of References, the thread's root; the article's own
// when it has none.
std::string ThreadRoot(const TArticleRec& article) {
  const std::string_view refs = article.References;
  const size_t open = refs.find('<');
  // With no '<', close takes over npos, so one test below covers both a missing '<' and a missing
  // '>'. For "<a@x> <b@x>" open is 0 and close is 4, which gives "<a@x>".
  const size_t close = open == std::string_view::npos ? open : refs.find('>', open);
  if (close != std::string_view::npos) return std::string(refs.substr(open, close - open + 1));
  return article.MessageId;
}

// What each kind of rule is called in the file and in its box.
struct TKindNames {
  const char* Text;
  const char* Title;
};
// Indexed by the value of TRuleKind, so the entries must stand in the order of that enum.
constexpr TKindNames KindNames[] = {
    {"kill thread", "Kill Thread"},
    {"kill author", "Kill Author"},
    {"watch thread", "Watch Thread"},
    {"watch author", "Watch Author"},
};
const char* KindText(TRuleKind kind) { return KindNames[static_cast<int>(kind)].Text; }
const char* KindTitle(TRuleKind kind) { return KindNames[static_cast<int>(kind)].Title; }

// Every error goes to the log, but only the first into the box: with three errors the box shows
// one and says that 2 more are in the log.
void ReportErrors(net::TConnectionLog& log, const score::TScoreFile& file) {
  if (file.Errors.empty()) return;
  for (const score::TScoreError& error : file.Errors)
    log.WriteLine("*** Score file " + score::ErrorText(error));
  std::string text = "Score file " + score::ErrorText(file.Errors.front());
  if (file.Errors.size() > 1)
    text += "\n(and " + std::to_string(file.Errors.size() - 1) + " more in the connection log)";
  ui::MessageBox(text, ui::mfError | ui::mfOKButton);
}

}  // namespace

// Read from the settings on each call, so a changed threshold counts from the next scoring on. The
// values stand in the order of the struct's fields: Kill, Read, High.
TScoreLimits ScoreLimits(const TNewsState& state) {
  const config::TSettings& settings = state.Stored.Settings;
  return {settings.Integer("score_kill"), settings.Integer("score_read"), settings.Integer("score_high")};
}

std::string ScoreFilePath(const TNewsState& state) { return state.Stored.Settings.Text("score_file"); }

void RefreshScoreFile(TNewsState& state) {
  const std::string path = ScoreFilePath(state);
  // The stamps are taken of the files the last load recorded, so an edit to an included file is
  // noticed as well as one to the main file.
  if (state.Scores.Read && state.Scores.Path == path &&
      StampsOf(state.Scores.File->Files) == state.Scores.Stamps)
    return;
  auto file = std::make_unique<score::TScoreFile>(score::TScoreFile::Load(path));
  // Stamped before the box, so that a change made while it shows is seen.
  state.Scores.Stamps = StampsOf(file->Files);
  // The cached scorer works over the rules of the old file, so it must go before that file is
  // replaced below. ScorerFor takes the empty pointer as the sign to build a new one.
  state.Scores.Scorer.reset();
  ++state.Scores.Generation;
  state.Scores.File = std::move(file);
  state.Scores.Path = path;
  state.Scores.Read = true;
  if (!state.Scores.File->Rules.empty())
    state.Log.WriteLine("--- Score file " + path + ": " + std::to_string(state.Scores.File->Rules.size()) +
                        " rules");
  // Comes last, when path, stamps and rules already agree, so whatever runs while the box shows
  // finds a settled state.
  ReportErrors(state.Log, *state.Scores.File);
}

void RescoreIfScoreFileChanged(TNewsState& state) {
  // RefreshScoreFile returns nothing; a raised Generation is how a new reading shows.
  const int before = state.Scores.Generation;
  RefreshScoreFile(state);
  if (state.Scores.Generation != before) RescoreArticleList(state);
}

void LoadScoreFile(TNewsState& state) {
  // Makes the first test in RefreshScoreFile fail, so the file is read whatever its stamps say.
  state.Scores.Read = false;
  RefreshScoreFile(state);
}

// File is never null: it starts as an empty score file and is only replaced by a loaded one. The
// reference ends with the next reading, so don't keep it across RefreshScoreFile.
const score::TScoreFile& CurrentScoreFile(const TNewsState& state) { return *state.Scores.File; }

int32_t TodayNumber() {
  const sys::TDateTime now = sys::LocalNow();
  return score::DayNumber(now.Year, now.Month, now.Day);
}

// The fields are views into the record and the two buffers, not copies. A second call with the
// same buffers can spoil the fields of the first.
score::TArticleFields ScoreFieldsOf(const TArticleRec& article, std::string& subject, std::string& from) {
  score::TArticleFields fields;
  fields.MessageId = article.MessageId;
  fields.References = article.References;
  if (article.Overview.empty()) {
    // Fetched without an overview: what the list holds.
    fields.Subject = ListSubject(article);
    fields.From = article.Author;
    // Date, Bytes, Lines and Extra keep their defaults here, as the list line does not hold them.
    return fields;
  }
  std::string_view rest = article.Overview;
  std::string_view parts[5];
  // Splits off five TAB-separated fields and leaves the remainder for Extra.
  // "S\tA\tD\t900\t12\tXref: x" gives 900 bytes, 12 lines and "Xref: x".
  for (std::string_view& part : parts) {
    const size_t tab = rest.find('\t');
    part = rest.substr(0, tab);
    // Fields missing at the end come out empty. Without the npos test, tab + 1 would wrap to 0 and
    // the last field would be handed out again.
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  fields.Subject = Decoded(parts[0], subject);
  fields.From = Decoded(parts[1], from);
  fields.Date = parts[2];
  fields.Bytes = Count(parts[3]);
  fields.Lines = Count(parts[4]);
  fields.Extra = rest;
  return fields;
}

// The scorer for Group, made anew when the file, the group or the day
// changed.
score::TScorer& ScorerFor(TNewsState& state, const std::string& group) {
  const int32_t today = TodayNumber();
  if (!state.Scores.Scorer || state.Scores.Group != group || state.Scores.Day != today) {
    // Kept in the state so that the extra scorers of ScoreAll judge by the same moment as this
    // one.
    state.Scores.Now = NowSeconds();
    state.Scores.Scorer =
        std::make_unique<score::TScorer>(CurrentScoreFile(state), group, today, state.Scores.Now);
    state.Scores.Group = group;
    state.Scores.Day = today;
  }
  return *state.Scores.Scorer;
}

// Scores Articles[From, To) with Scorer.
void ScoreRange(const std::vector<TArticleRec*>& articles, size_t from, size_t to, score::TScorer& scorer) {
  // Reused for every article, which is enough because the fields that point into them are used up
  // by the Score call on the same line.
  std::string subject, fromBuffer;
  for (size_t i = from; i < to; ++i) {
    TArticleRec& article = *articles[i];
    article.Score = scorer.Score(ScoreFieldsOf(article, subject, fromBuffer));
    article.Scored = true;
  }
}

// Scores Articles with the scorer of the file as read for their group. A
// long list is shared out among a few threads, each with a scorer of its
// own over the same rules (which the scorers only read): its records are
// apart, and nothing else runs while they work.
void ScoreAll(TNewsState& state, const std::vector<TArticleRec*>& articles, score::TScorer& scorer) {
  constexpr size_t PerThread = 4096;
  constexpr unsigned MaxThreads = 8;
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Each part must have at least PerThread records: 10000 articles on four cores make 10000 / 4096
  // = 2 parts of 5000. Fewer than 8192 articles are scored on the calling thread alone.
  const size_t parts = std::min<size_t>({articles.size() / PerThread, size_t{cores}, size_t{MaxThreads}});
  if (parts < 2) return ScoreRange(articles, 0, articles.size(), scorer);
  // Rounded up so that no record is left over: 12289 articles in 3 parts give 4097 each, and the
  // last part is cut at the end of the list.
  const size_t each = (articles.size() + parts - 1) / parts;
  std::vector<std::unique_ptr<score::TScorer>> scorers;
  std::vector<std::thread> threads;
  // A part whose thread failed (out of memory) is done again here.
  std::vector<char> failed(parts, 0);
  for (size_t part = 1; part < parts; ++part) {
    scorers.push_back(std::make_unique<score::TScorer>(CurrentScoreFile(state), state.Scores.Group,
                                                       state.Scores.Day, state.Scores.Now));
    // Refers to the scorer itself, not to its slot in the vector, so it stays valid when scorers
    // grows.
    score::TScorer& own = *scorers.back();
    const size_t from = part * each, to = std::min(articles.size(), from + each);
    try {
      threads.emplace_back([&articles, from, to, &own, &failed, part] {
        // An exception that left the thread's function would end the program, so it is only noted
        // and the part is scored again after the join.
        try {
          ScoreRange(articles, from, to, own);
        } catch (...) {
          // Threads write to different elements without a lock. That works with char, but not with
          // vector<bool>, where neighbours share a byte.
          failed[part] = 1;
        }
      });
    } catch (const std::system_error&) {
      failed[part] = 1;
    }
  }
  // The calling thread takes part 0 with the scorer it was given, which no other thread uses.
  ScoreRange(articles, 0, std::min(articles.size(), each), scorer);
  // The flags in failed may be read only after every join, and the scorers must outlive the
  // threads.
  for (std::thread& thread : threads) thread.join();
  for (size_t part = 1; part < parts; ++part)
    if (failed[part]) ScoreRange(articles, part * each, std::min(articles.size(), (part + 1) * each), scorer);
}

void PrepareScoring(TNewsState& state, const std::string& group) {
  RefreshScoreFile(state);
  ScorerFor(state, group);
}

void ScoreArticles(TNewsState& state, const std::string& group, bool again, bool keepKilled) {
  if (!state.Reading.Articles) return;
  RefreshScoreFile(state);
  // What the file as it was scored counts no more once it was read anew.
  if (state.Scores.Generation != state.Scores.ScoredGeneration || state.Scores.ScoredGroup != group)
    again = true;
  state.Scores.ScoredGeneration = state.Scores.Generation;
  state.Scores.ScoredGroup = group;
  score::TScorer& scorer = ScorerFor(state, group);
  const TScoreLimits limits = ScoreLimits(state);
  TArticleCollection& list = *state.Reading.Articles;
  bool anyKilled = false;
  // With limits of -9999 and 0, a score of -9999 is a kill, -50 only marks the article read, and 0
  // changes nothing. Kill includes its limit, Read does not.
  const auto settle = [&](TArticleRec& article) {
    if (article.Score <= limits.Kill) {
      anyKilled = true;
      if (keepKilled) article.SetRead(true);
    } else if (article.Score < limits.Read) {
      article.SetRead(true);
    }
  };
  if (scorer.Empty()) {
    // Without a rule every score is 0: one pass over the records gives it
    // and settles the marks.
    for (int i = 0; i < list.Count(); ++i) {
      // Asks for a record some steps ahead while this one is worked on; the test keeps the index
      // inside the list.
      if (i + PrefetchDistance < list.Count()) PrefetchArticle(list.Article(i + PrefetchDistance));
      TArticleRec& article = *list.Article(i);
      if (again || !article.Scored) {
        article.Score = 0;
        article.Scored = true;
      }
      settle(article);
    }
  } else {
    std::vector<TArticleRec*> due;
    for (int i = 0; i < list.Count(); ++i)
      if (again || !list.Article(i)->Scored) due.push_back(list.Article(i));
    ScoreAll(state, due, scorer);
    // Every record is settled, not just those due, since the thresholds may have changed after it
    // was scored. It runs once the threads are done because settle sets the shared anyKilled.
    for (int i = 0; i < list.Count(); ++i) settle(*list.Article(i));
  }
  if (!anyKilled || keepKilled) return;
  std::vector<std::unique_ptr<TArticleRec>> kept;
  for (auto& article : list.TakeAll()) {
    if (article->Score <= limits.Kill)
      ++state.Reading.KilledArticles;
    else
      kept.push_back(std::move(article));
  }
  // What is left of a list in number or thread order is in that order; reply
  // trees are grown again, a killed article's replies taking its place.
  if (SortByReferences(list.Params())) return list.InsertAll(std::move(kept));
  for (auto& article : kept) list.AtInsert(list.Count(), std::move(article));
}

// A shortened list of which three were killed reads "misc.test (200 of 950 listed, 3 killed)";
// without notes the name stands alone.
std::string ArticleListTitle(const TNewsState& state, const std::string& group) {
  const std::string name = state.Reading.OfflineList ? group + " (offline)" : group;
  std::string notes;
  if (state.Reading.ListCut.Short())
    notes = std::to_string(state.Reading.ListCut.Listed) + " of " +
            std::to_string(state.Reading.ListCut.Unread) + " listed";
  if (state.Reading.KilledArticles != 0)
    notes += (notes.empty() ? "" : ", ") + std::to_string(state.Reading.KilledArticles) + " killed";
  return notes.empty() ? name : name + " (" + notes + ")";
}

std::string ArticleWindowTitle(const TNewsState& state, const TArticleRec& article) {
  if (article.Score < ScoreLimits(state).High) return article.ListText;
  return article.ListText + "  [score " + std::to_string(article.Score) + "]";
}

std::string LiteralPattern(std::string_view text) {
  static constexpr std::string_view special = "\\^$.|?*+()[]{}";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Control characters are written as hex codes, a TAB as \x{09}, because a raw line end would
    // break the rule's line in the score file. Bytes of 128 and up pass unchanged.
    if (b < 32 || b == 127) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\x{";
      out += hex[b >> 4];
      out += hex[b & 15];
      out += '}';
      continue;
    }
    // "C++ (new)" becomes "C\+\+ \(new\)".
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string ExpiryText(int32_t day) {
  // Civil from days (the inverse of score::DayNumber).
  const int64_t z = int64_t{day} + 719468;
  // An era is 400 years or 146097 days. Division rounds toward zero, so the negative branch shifts
  // z first to round down. Day 0 gives z 719468, era 4 and doe 135080.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365: for doe 135080 this is (135080 - 92 + 3 - 0) /
  // 365 = 369, and doy below becomes 306.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which puts the leap day at the end of the year. A doy of 306
  // gives mp 10, which is day 1 of January.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so they add one: 369 +
  // 1600 + 1 = 1970, and day 0 prints as 01/01/1970.
  const int64_t y = yoe + era * 400 + (m <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", static_cast<int>(m), static_cast<int>(d),
                static_cast<int>(y));
  return text;
}

std::string RuleText(const TNewsState& state, TRuleKind kind, const TArticleRec& article,
                     const std::string& group, int32_t today, const int32_t* expiresDay) {
  std::string subjectBuffer, fromBuffer;
  const score::TArticleFields fields = ScoreFieldsOf(article, subjectBuffer, fromBuffer);
  const bool thread = kind == TRuleKind::KillThread || kind == TRuleKind::WatchThread;
  const bool kill = kind == TRuleKind::KillThread || kind == TRuleKind::KillAuthor;
  // A kill ends the scoring with the kill score, whatever rules before it
  // gave; a watch adds.
  const std::string score = kill ? "=" + std::to_string(ScoreLimits(state).Kill) : std::to_string(WatchScore);
  const std::string_view subject = ThreadSubject(fields.Subject);
  const std::string_view what = thread ? subject : fields.From;

  std::string text = "% " + std::string(KindText(kind)) + ", added " + ExpiryText(today) + "\n";
  text += "[" + group + "]\n";
  // A thread is any of its subject and its root; an author is all of the
  // one test.
  text += (thread ? "Score:: " : "Score: ") + score + " % " + KindText(kind) + ": " +
          OneLine(what, MaxRuleName) + "\n";
  if (expiresDay) text += "Expires: " + ExpiryText(*expiresDay) + "\n";
  if (thread) {
    // The subject is matched whole, with any number of reply prefixes before it: "Re: Lunch?"
    // gives ^(re: *)*Lunch\?$.
    text += "Subject: ^(re: *)*" + LiteralPattern(subject) + "$\n";
    const std::string root = ThreadRoot(article);
    if (!root.empty()) {
      // Two tests for one root: References finds the replies below it, Message-ID the root article
      // itself. An article without either header gets the subject test alone.
      text += "References: " + LiteralPattern(root) + "\n";
      text += "Message-ID: ^" + LiteralPattern(root) + "$\n";
    }
  } else if (!article.Overview.empty()) {
    text += "From: ^" + LiteralPattern(fields.From) + "$\n";
  } else {
    // Only the name the list shows is known.
    text += "From: " + LiteralPattern(fields.From) + "\n";
  }
  return text;
}

void AddScoreRule(TNewsState& state, TRuleKind kind) {
  const TArticleRec* article = FocusedArticle(state);
  if (!article || !state.Reading.ArticleListGroup) return;
  const std::string group = state.Reading.ArticleListGroup->Name;
  const int32_t today = TodayNumber();
  std::string date = ExpiryText(today + DefaultExpiryDays);
  std::optional<int32_t> expires;
  for (;;) {
    // date keeps what was typed, so a refused date is there to be corrected on the next round.
    // Cancelling leaves before anything is written.
    if (ui::InputBox(KindTitle(kind), "~E~xpires (empty: never)", date, 10) != ui::cmOK) return;
    const std::string_view typed = date;
    // Leaves expires empty, and RuleText then writes no Expires line.
    if (typed.find_first_not_of(' ') == std::string_view::npos) break;
    expires = score::ReadExpiryDate(typed);
    if (expires) break;
    ui::MessageBox("Expires takes a date as MM/DD/YYYY, or nothing for a rule that never expires.",
                   ui::mfError | ui::mfOKButton);
  }
  // Taken again: a box may have let the list change.
  article = FocusedArticle(state);
  if (!article) return;
  const std::string rule = RuleText(state, kind, *article, group, today, expires ? &*expires : nullptr);

  const std::string path = ScoreFilePath(state);
  std::string text;
  const sys::TFileStatus read = sys::ReadFileBytes(path, text, score::MaxScoreFileBytes);
  // A file that does not exist yet counts as empty and is created by the write below. After
  // another error the write would replace unread rules with just the new one, so it stops here.
  if (!read.Ok() && read.Errno != ENOENT) {
    ui::MessageBox("Could not read the score file " + path + ": " + read.Reason,
                   ui::mfError | ui::mfOKButton);
    return;
  }
  if (text.size() > score::MaxScoreFileBytes) {
    ui::MessageBox("The score file " + path + " is too long to add to.", ui::mfError | ui::mfOKButton);
    return;
  }
  // Ends an unfinished last line so the rule does not run into it, then sets a blank line between.
  // An empty file gets neither.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!text.empty()) text += '\n';
  text += rule;
  const sys::TFileStatus written = sys::WriteFileAtomic(path, text);
  if (!written.Ok()) {
    ui::MessageBox("Could not write the score file " + path + ": " + written.Reason,
                   ui::mfError | ui::mfOKButton);
    return;
  }
  state.Log.WriteLine("--- Score file " + path + ": added a rule to " + KindText(kind));
  RescoreArticleList(state);
}

void ExplainScore(TNewsState& state) {
  const TArticleRec* article = FocusedArticle(state);
  if (!article || !state.Reading.ArticleListGroup) return;
  // Done before scoring because matched holds pointers to rules, not copies, and a new reading
  // replaces the rules.
  RefreshScoreFile(state);
  std::string subject, from;
  std::vector<const score::TRule*> matched;
  // The score is worked out again rather than taken from the record, since only a fresh run tells
  // which rules matched.
  const int32_t total = ScorerFor(state, state.Reading.ArticleListGroup->Name)
                            .Score(ScoreFieldsOf(*article, subject, from), &matched);
  std::string text = "Article " + std::to_string(article->Number) + " scores " + std::to_string(total) + ".";
  if (matched.empty()) text += "\nNo rule of the score file matches it.";
  for (size_t i = 0; i < matched.size() && i < MaxShownRules; ++i) {
    const score::TRule& rule = *matched[i];
    text += "\n" + rule.File + ", line " + std::to_string(rule.Line) + ": " + (rule.Stop ? "=" : "") +
            std::to_string(rule.Score);
    if (!rule.Name.empty()) text += " " + OneLine(rule.Name, MaxRuleName);
  }
  if (matched.size() > MaxShownRules)
    text += "\nand " + std::to_string(matched.size() - MaxShownRules) + " more";
  // One line for the total, one for the "no rule" text or as room, and one per rule shown, with a
  // thirteenth for "and N more". Three matches give 5 lines and a height of 11; twenty give 15 and
  // 21.
  const int lines = 2 + static_cast<int>(std::min(matched.size(), MaxShownRules + 1));
  const int height = std::min(lines + 6, 22);
  ui::MessageBoxRect(ui::TRect(2, 1, 78, 1 + height), text, ui::mfInformation | ui::mfOKButton);
}

}  // namespace news
