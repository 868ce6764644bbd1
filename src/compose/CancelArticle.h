#pragma once
#include <string>
#include <string_view>
#include <vector>

// Taking back an article of the user's own: Cancel (a control article,
// RFC 5537 5.3) and Supersede (a new article that replaces it). Both carry
// the Cancel-Key that opens the old article's Cancel-Lock, and both are
// refused, before anything is sent, for an article from somebody else.
namespace config {
struct TStoredState;
}
namespace news {
struct TNewsState;
}

namespace compose {

// What taking an article back needs of its header.
struct TArticleHead {
  std::string MessageId;
  std::string From;
  std::string Newsgroups;
  std::string Subject;
  std::string References;
};

// The header lines at the top of an article's text (up to its first empty
// line), each folded header joined to one line.
std::vector<std::string> HeadLinesOf(std::string_view text);

// The fields of header lines ("Name: value", the name in any case, folded
// lines already joined); a field given twice keeps its first value. A
// Message-ID that holds one id is that id alone.
TArticleHead HeadOf(const std::vector<std::string>& lines);

// True when the address in from is the user's own: mailUser as it is, at
// mailHost in any case.
bool IsOwnAddress(std::string_view from, std::string_view mailUser, std::string_view mailHost);

// Why an article may not be taken back (from somebody else, no id), or
// empty when it may.
std::string RefusalFor(const config::TStoredState& stored, const TArticleHead& head, std::string_view doing);

inline constexpr const char* CancelBodyLine = "This article was cancelled by its author.";

// The question before a cancel goes (default No).
std::string CancelQuestion(std::string_view messageId);

// Command cmCancelArticle: cancels the article being read, the composition
// in the window once it was posted, or else the article highlighted in the
// list (its header read with HEAD). Asks first; posts "Control: cancel"
// with the Cancel-Key to the article's groups; logs it.
void CancelArticle(news::TNewsState& state);

}  // namespace compose
