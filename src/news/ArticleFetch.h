#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/GroupRec.h"

// Asking the news server for the unread articles of a group: GROUP, then
// XHDR SUBJECT and XHDR FROM over the spans between the read ranges, or
// HEAD article by article on a server without XHDR.
namespace news {

// The group the fetch works on: the one focused in the news-groups window.
config::TGroupRec* FocusedGroup();

// Fills Reading.Articles (created empty when absent) with the articles of
// the focused group that lie outside its read ranges, at most MaxArticles
// of them, in the SortOrder in force, and sets the group's FirstArticle and
// LastArticle (the highest number listed, or the server's last number when
// none was). False when the server does not have the group or refuses it
// (a message box says which); the group is then left as it was and the
// list empty. Shows its own wait box unless a group scan runs.
bool FetchArticleList();

// True when the open list has articles and none of them knows its
// Message-ID: it was fetched by XHDR in another order than by References.
bool ListLacksThreadHeaders();
// For such a list, asks the server for the Message-IDs and References of
// its articles (XHDR MESSAGE-ID and REFERENCES over spans of the listed
// numbers, after GROUP), so that the reply trees can be built; with the
// wait box. Does nothing when the list knows them, when not connected, or
// when the server has no XHDR.
void FetchThreadHeaders();

// One XHDR request: the article numbers Start to End.
struct TRequestRange {
  int32_t Start = 0;
  int32_t End = 0;
  bool operator==(const TRequestRange&) const = default;
};
inline constexpr int MaxRequestRanges = 50;
// Spans shorter than this many numbers are carried into the next span.
inline constexpr int32_t MinSpanGap = 25;

// The XHDR requests for a group whose server holds Low to High: the spans
// between the read ranges, short ones carried across the next read range,
// long ones cut into pieces of Limit numbers, at most 50 requests.
std::vector<TRequestRange> BuildRequestList(
    const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t Low, int32_t High,
    int32_t Limit);

// True when N lies in one of the ranges.
bool IsArticleRead(const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t N);

// The subject without one leading reply prefix ("Re: " in any case of the
// R and E, followed by at least one more character), cut to 75 characters.
std::string StripReply(std::string_view Subject);

// The poster's name from a From header line that begins with "From: " (in
// any case): the comment in parentheses when there is one, otherwise the
// whole address part; cut to 25 characters, leading blanks and control
// characters removed; a blank when nothing is left.
std::string ExtractAuthor(std::string_view Line);

// The wait box's text while a list is fetched.
inline constexpr const char* FetchWaitText = "Checking server for articles...";
inline constexpr const char* MissingGroupText = "Server does not have this group!";
inline constexpr const char* RefusedGroupText = "Server refused the group: ";
inline constexpr const char* OutOfMemoryText = "Out of Memory!   Article list will not be complete.";

}  // namespace news
