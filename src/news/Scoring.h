#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "news/ArticleRec.h"
#include "score/Scorer.h"
#include "sys/FileStatus.h"

// The score file at work in the article list: read at start and again when
// it changes on disk, applied to the overview data of every list fetched,
// and added to by the keys that kill or watch a thread or an author.
namespace news {

struct TNewsState;

// The score file as last read, and the stamps of the files it was read
// from; the run's news state holds it.
struct TLoadedScores {
  bool Read = false;
  std::string Path;
  std::vector<sys::TFileStamp> Stamps;
  std::unique_ptr<score::TScoreFile> File = std::make_unique<score::TScoreFile>();
  // The scorer of the file as read, for Group on Day.
  std::unique_ptr<score::TScorer> Scorer;
  std::string Group;
  int32_t Day = 0;
  int64_t Now = 0;
  // Counts the readings of the file; the reading and the group that the
  // records marked Scored were scored with.
  int Generation = 0;
  int ScoredGeneration = -1;
  std::string ScoredGroup;
};

// The thresholds (RAVLOK.INI score_kill, score_read, score_high).
struct TScoreLimits {
  int64_t Kill = -9999;
  int64_t Read = 0;
  int64_t High = 1;
};
TScoreLimits ScoreLimits(const TNewsState& state);
// The score file's path (RAVLOK.INI score_file; relative to the state
// directory).
std::string ScoreFilePath(const TNewsState& state);

// Reads the score file again when it, or a file it includes, changed on
// disk since it was last read (or when it never was). The lines it could
// not read go to the connection log, and the first of them into one box,
// once per reading.
void RefreshScoreFile(TNewsState& state);
// Reads it again when it changed, and then scores the open list again (after
// a shell, where the user may have edited it).
void RescoreIfScoreFileChanged(TNewsState& state);
// Reads it whether or not it changed (at start).
void LoadScoreFile(TNewsState& state);
// The file as last read.
const score::TScoreFile& CurrentScoreFile(const TNewsState& state);

// The article as the scorer sees it; Subject and From decoded into the two
// buffers, which must outlive the result.
score::TArticleFields ScoreFieldsOf(const TArticleRec& Article, std::string& Subject, std::string& From);

// Makes ready to score the articles of Group before a fetch brings them
// in (reading the score file again when it changed, so that its box comes
// before the wait).
void PrepareScoring(TNewsState& state, const std::string& group);

// Scores the articles of the reading state's Articles as articles of Group, from the
// overview fields their records keep, whatever brought them in (a fetch
// or the cache): those not scored yet or, with Again (or when the file was
// read anew or the group is another since the last scoring), all of them.
// The list is scored once it is whole: one pass over all of it costs less
// than a score between the reading of one line and the next. An article
// at or below the kill score leaves the list (counted in
// the reading state's KilledArticles) unless KeepKilled, which marks it read instead;
// one below the read score is marked read. No read mark is taken away.
void ScoreArticles(TNewsState& state, const std::string& group, bool again = false, bool keepKilled = false);

// The list window's title for Group: its name, and how many articles the
// score file killed.
std::string ArticleListTitle(const TNewsState& state, const std::string& group);
// The reading window's title for Article: its list line, and its score
// when it is high.
std::string ArticleWindowTitle(const TNewsState& state, const TArticleRec& article);
// The mark a list line shows in the read mark's place for a high article
// that is still unread.
inline constexpr char HighMark = '!';

// The rules the keys write.
enum class TRuleKind { KillThread, KillAuthor, WatchThread, WatchAuthor };
inline constexpr int32_t WatchScore = 100;
inline constexpr int DefaultExpiryDays = 30;
// The rule for Article of Group, in the file's format: a comment, the
// section, the Score line naming it, Expires (when ExpiresDay is given, as
// MM/DD/YYYY) and its tests; Today is the day it was written. A thread is
// its subject without reply prefixes, and the root of its References; an
// author their whole From.
std::string RuleText(const TNewsState& state, TRuleKind Kind, const TArticleRec& Article,
                     const std::string& Group, int32_t Today, const int32_t* ExpiresDay);
// Text as a pattern that matches it literally.
std::string LiteralPattern(std::string_view Text);
// A day number as MM/DD/YYYY.
std::string ExpiryText(int32_t Day);
// Today's day number (sys::LocalNow).
int32_t TodayNumber();

// The commands: ask for the expiry of a rule for the focused article,
// append it to the score file, and score the open list again.
void AddScoreRule(TNewsState& state, TRuleKind kind);
// Lists the rules that gave the focused article its score, with their
// file and line.
void ExplainScore(TNewsState& state);

}  // namespace news
