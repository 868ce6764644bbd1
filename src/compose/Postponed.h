#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sys/FileStatus.h"

namespace news {
struct TNewsState;
}

// Postponed articles: a composition that goes unsent is kept, one plain
// text file per article in a folder beside the state files, so that
// nothing typed is lost; the Postponed Articles dialog opens it again.
namespace compose {

// The folder of postponed articles, beside RAVLOK.PRM.
inline constexpr const char* PostponedFolder = "POSTPONE";

// A postponed article: what posting it later needs, and its text. The
// file holds header lines ("Name: value"), an empty line and the body.
struct TPostponed {
  std::string File;  // its path; empty for one not written yet
  std::string Date;  // when it was kept, "YYYY-MM-DD HH:MM"
  std::string Groups;
  std::string Subject;
  std::string Distribution;
  std::string References;  // the References the post will carry
  std::string InReplyTo;   // the parent's Message-ID
  std::string MailTo;      // user@host, the parent's author
  std::string FollowupTo;  // the parent's Followup-To
  std::string Supersedes;  // the article it replaces, or empty
  std::string Body;        // lines ended by CR LF, as the editor holds them
};

// The file's text for p, and p read back from a file's text (Body and the
// known headers; unknown headers are ignored).
std::string PostponedText(const TPostponed& p);
TPostponed ParsePostponed(std::string_view text);

// Every postponed article in the folder, oldest first (by file name);
// those that cannot be read are left out.
std::vector<TPostponed> ListPostponed();
int CountPostponed();

// "--- N postponed articles", or empty when there are none.
std::string PostponedAtStartLine();

// Writes p (atomically) to p.File, or to a new file in the folder when
// p.File is empty (then set); the folder is made when missing.
sys::TFileStatus WritePostponed(TPostponed& p);

// The composition in the article window, when there is one and it changed
// since it was last kept, posted or mailed: kept as a postponed article
// (the log says so) and marked unchanged. True when there was nothing to
// keep or it was kept; false when it could not be written, after a box
// that names the file and the reason.
bool KeepComposition(news::TNewsState& state);

// What the Post dialog held for a post that failed: it becomes the
// composition's, so that the kept article and the next Post carry it.
struct TPostFields {
  std::string Groups;
  std::string Subject;
  std::string Distribution;
};
bool KeepComposition(news::TNewsState& state, const TPostFields& posted);

// The composition was posted or mailed: its postponed file, if it came
// from one or was kept, goes, and the text counts as unchanged.
void CompositionSent(news::TNewsState& state);

// Command cmPostponed: the Postponed Articles dialog (date, groups,
// subject of each); Open makes the chosen one a composition window again,
// Delete asks and removes it.
void PostponedArticles(news::TNewsState& state);

// Opens p as a composition window with its fields, as ComposeNew does; it
// stays tied to its file. False when an article window is open already.
bool OpenPostponed(news::TNewsState& state, const TPostponed& p);

}  // namespace compose
