#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "config/GroupRec.h"
#include "news/ArticleRec.h"
#include "news/ThreadRows.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/ListBox.h"

// The article list window of one subscribed group: its read marks, the
// commands that act on them, the scan for the next group with unread
// articles, and the merge of the marks into the group's read ranges when
// the window closes. The list itself is the state's Reading.Articles; the
// window is Reading.ArticleListDialog, its list box Reading.ArticleListBox.
namespace news {

struct TNewsState;

// One line per article of Reading.Articles: its ListText, or with
// ListStyle 1 ListText padded or cut to 45 characters, five blanks and the
// first 20 characters of Author (see ArticleLineText).
class TArticleListBox : public ui::TListBox {
 public:
  // Empty until ShowArticles: its rows are built once, there.
  TArticleListBox(TNewsState& state, const ui::TRect& Bounds, int NumCols, ui::TScrollBar* ScrollBar);
  std::string GetText(int Item, int MaxLen) override;
  // Shows Reading.Articles anew from its first article (after the list was
  // replaced or refilled), its threads folded as threads_folded says.
  void ShowArticles();
  // Shows the rows of Threads as they are now, the row of Article focused.
  void ShowRows(int Article);

  // The rows over Reading.Articles: Focused and Range count rows.
  TThreadRows Threads;

 private:
  TNewsState& State;
};

// The window. Choosing an article (double click, Space) reads it like the
// Read button and Enter: command cmRead goes into the pending-event slot.
// Its destruction, however it comes about, merges the read marks into the
// group (and writes the group store), gives the news-groups window back
// and moves its focus to the next group.
class TArticleListDialog : public ui::TDialog {
 public:
  TArticleListDialog(TNewsState& state, const ui::TRect& Bounds, std::string Title);
  ~TArticleListDialog() override;
  void HandleEvent(ui::TEvent& Event) override;

 private:
  TNewsState& State;
};

// The text a list line shows for Article under ListStyle; sorted by
// References, a reply's subject is indented two columns per level of its
// depth, at most MaxIndentDepth levels: Tree is drawn there when given
// (TThreadRows::TreePrefix), blanks otherwise.
std::string ArticleLineText(const TNewsState& state, const TArticleRec& Article, uint16_t ListStyle,
                            std::string_view Tree = {});
// The line of a folded thread: its first article's line, read when all of
// it is, with "(3 of 5 unread) " before the subject.
std::string FoldedLineText(const TArticleRec& First, int Articles, int Unread, uint16_t ListStyle);

// The article the list box has focused, or null (no list, or an empty
// one); on a folded thread's line its first unread article (its first one
// when all are read). Reading reads this one: its Number is asked for and
// its ListText titles the reading window.
TArticleRec* FocusedArticle(const TNewsState& state);
// Its index in Reading.Articles, or -1.
int FocusedArticleIndex(const TNewsState& state);

// The group's place in the stored groups, found by its address alone (a
// group that is gone is never looked into); -1 when it is not there.
int GroupIndex(const TNewsState& state, const config::TGroupRec* Group);

// Command cmArticleList (and the news-groups window's Select): fetches the
// unread articles of the group focused in the news-groups window and opens
// the window over them. A group without unread articles opens with an empty
// list, except during a scan; a group the server refuses opens nothing.
void OpenArticleList(TNewsState& state);
// Closes the window if it is open (the merge runs). Also the article-list
// step of a disconnect.
void DestroyArticleListWindow(TNewsState& state);

// Command cmSkip (also the broadcast of a reading window that closed):
// marks the focused article read and moves on to the next one.
void SkipArticle(TNewsState& state);
// Command cmUnread: marks the focused article unread and moves on.
void MarkUnread(TNewsState& state);
// Command cmReadAll: marks every listed article read.
void MarkAllRead(TNewsState& state);
// Command cmUnreadAll: asks UnreadAllQuestion (default No); on Yes forgets
// every read mark of the group and lists all the articles the server has.
void UnreadAll(TNewsState& state);
// "Mark all N articles of GROUP unread?", N from the server's first and
// last article numbers.
std::string UnreadAllQuestion(const config::TGroupRec& Group);
// Command cmScanGroups: closes an open list, then opens the first group
// from the focused one on that has unread articles.
void ScanForUnread(TNewsState& state);

// Command cmReadNext while ReadingWindow (the open reading window) is up:
// closes it, and unless the focused article is the last one, marks it read
// and reads the next one. Relies on the one pending-event slot: the read
// command posted here replaces the skip broadcast of the closing window.
void ReadNextArticle(TNewsState& state, ui::TView* ReadingWindow);

// Puts Reading.Articles in the SortOrder now in force, into a new
// collection of the given initial capacity, and shows it from its first
// article (the Preferences dialog, after the sort order changed).
void ResortArticles(TNewsState& state, int Capacity);
// Draws the open list anew (after the list style changed).
void RedrawArticleList(TNewsState& state);
// Scores the open list again (after the score file changed): what is
// killed now leaves it (while an article is being read, it is marked read
// instead), the focus stays on its article where it can, and the title
// tells the new count.
void RescoreArticleList(TNewsState& state);

// Merges the read marks of the open list into its group without closing
// the window, for an end of the program that does not run the window's
// destruction. Does nothing while no list is open or while one is being
// fetched. True when it merged.
bool MergeOpenArticleList(TNewsState& state);

// The group's read ranges and how many of them are in use.
struct TRangeTable {
  std::array<config::TReadRange, config::ReadRangeCount> Ranges{};
  int Count = 0;
};

// Extends an entry of Table that (S, E) touches (one whose First is E + 1,
// or whose Last is S - 1), else appends (S, E) while fewer than 20 are in
// use; otherwise the range is dropped (false).
bool AddRange(TRangeTable& Table, int32_t S, int32_t E);

// Rebuilds Group's read ranges from Articles (in ascending number order,
// exactly the articles that were unread when fetched between the group's
// FirstArticle and LastArticle): every number from FirstArticle to
// LastArticle counts as read except the articles still marked unread, and
// the old ranges above the list are kept. When more than 20 ranges would be
// needed, the smallest read ranges are left out (their articles are listed
// again), so that no unread article ever counts as read.
void MergeReadRanges(TNewsState& state, config::TGroupRec& Group, const TArticleCollection& Articles);

}  // namespace news
