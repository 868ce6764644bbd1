#pragma once
#include "config/GroupRec.h"
#include "news/FetchPlan.h"
#include "news/HeaderPasses.h"

// Asking the news server for the unread articles of a group, in the
// windows: the header passes (news/HeaderPasses.h) with the wait box, its
// count and the out-of-memory box.
namespace news {

struct TNewsState;

// The group the fetch works on: the one focused in the news-groups window.
config::TGroupRec* FocusedGroup(TNewsState& state);

// Not connected, the list comes from the header cache (the reading
// state's OfflineList is set): the cached articles outside the read marks, nothing asked; false
// with NotCachedText when the cache holds nothing of the group.
//
// Fills the reading state's Articles (created empty when absent) with the articles of
// the focused group that lie outside its read ranges, at most MaxArticles
// of them (see THeaderPasses::Run). False when the server does not have the
// group or refuses it (a message box says which); the group is then left
// as it was and the list empty. Shows its own wait box unless a group scan
// runs.
bool FetchArticleList(TNewsState& state);

// True when the open list has articles and none of them knows its
// Message-ID: it was fetched by XHDR in another order than by References.
bool ListLacksThreadHeaders(const TNewsState& state);
// For such a list, asks the server for the Message-IDs and References of
// its articles (XHDR MESSAGE-ID and REFERENCES over spans of the listed
// numbers, after GROUP), so that the reply trees can be built; with the
// wait box. Does nothing when the list knows them, when not connected, or
// when the server has no XHDR.
void FetchThreadHeaders(TNewsState& state);

// The wait box's text while a list is fetched.
inline constexpr const char* FetchWaitText = "Checking server for articles...";
inline constexpr const char* NotCachedText = "Not connected, and nothing of this group is kept offline.";

}  // namespace news
