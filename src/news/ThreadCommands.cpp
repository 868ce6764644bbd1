#include "news/ThreadCommands.h"

#include "config/Commands.h"
#include "config/StoredState.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/SessionState.h"
#include "ui/core/Program.h"
#include "ui/widgets/MsgBox.h"

namespace news {
namespace {

TArticleListBox* OpenList(TNewsState& state) {
  TArticleListBox* Box = state.Reading.ArticleListBox;
  if (!state.Reading.ArticleListOpen || !Box || !state.Reading.Articles ||
      state.Reading.Articles->Count() == 0)
    return nullptr;
  if (Box->Focused < 0 || Box->Focused >= Box->Range) return nullptr;
  return Box;
}

// The thread of the focused row.
int FocusedThread(TArticleListBox& Box) { return Box.Threads.ThreadOf(Box.Threads.ArticleAt(Box.Focused)); }

// The first unread article from Start on, going round to the top after
// the last; -1 when every article is read.
int FindUnread(const TNewsState& state, int Start) {
  const int Count = state.Reading.Articles->Count();
  for (int K = 0; K < Count; ++K) {
    const int I = (Start + K) % Count;
    if (!state.Reading.Articles->Article(I)->IsRead()) return I;
  }
  return -1;
}

// Focuses an article, unfolding the thread it is in.
void FocusArticle(TArticleListBox& Box, int Article) {
  const int Thread = Box.Threads.ThreadOf(Article);
  if (Box.Threads.Folded(Thread)) Box.Threads.SetFolded(Thread, false);
  Box.ShowRows(Article);
}

// Where the search for the next unread begins: after the focused article,
// or at the top of a folded thread, whose unread articles come first.
int UnreadSearchStart(TArticleListBox& Box) {
  const int Thread = FocusedThread(Box);
  if (Box.Threads.RowFolded(Box.Focused)) return Box.Threads.First(Thread);
  return Box.Threads.ArticleAt(Box.Focused) + 1;
}

// No unread article is left in the list: the scan may go on from the group
// after this one, when there is one and the user wants it.
void OfferNextGroup(TNewsState& state) {
  const config::TGroupRec* Group = state.Reading.ArticleListGroup;
  if (!Group) return;
  const int Index = GroupIndex(state, Group);
  if (Index < 0 || Index + 1 >= state.Stored.Groups->Count()) {
    ui::MessageBox("No unread articles are left in " + Group->Name + ", the last group.",
                   ui::mfInformation | ui::mfOKButton);
    return;
  }
  if (ui::MessageBox(
          "No unread articles are left in " + Group->Name + ". Go on to the next group with unread articles?",
          ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton) != ui::cmYes)
    return;
  // Closing the list merges its marks and focuses the group after it,
  // where the scan begins.
  ScanForUnread(state);
}

void FocusRowAfter(const TNewsState& state, TArticleListBox& Box, int Article) {
  const int Next = Article + 1;
  if (Next < state.Reading.Articles->Count())
    Box.ShowRows(Next);
  else
    Box.DrawView();
}

}  // namespace

void ToggleThread(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box || !Box->Threads.Foldable()) return;
  const int Thread = FocusedThread(*Box);
  Box->Threads.SetFolded(Thread, !Box->Threads.Folded(Thread));
  Box->ShowRows(Box->Threads.First(Thread));
}

void ToggleAllThreads(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box || !Box->Threads.Foldable()) return;
  const int Article = Box->Threads.ArticleAt(Box->Focused);
  const bool Fold = Box->Threads.AnyUnfolded();
  Box->Threads.SetAllFolded(Fold);
  Box->ShowRows(Article);
}

void NextThread(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box) return;
  const int Thread = FocusedThread(*Box);
  if (Thread + 1 < Box->Threads.Threads()) Box->ShowRows(Box->Threads.First(Thread + 1));
}

void PreviousThread(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box) return;
  const int Thread = FocusedThread(*Box);
  // Within a thread the first step goes to its top.
  const int Article = Box->Threads.ArticleAt(Box->Focused);
  if (Article != Box->Threads.First(Thread))
    Box->ShowRows(Box->Threads.First(Thread));
  else if (Thread > 0)
    Box->ShowRows(Box->Threads.First(Thread - 1));
}

void NextUnread(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box) return;
  const int Found = FindUnread(state, UnreadSearchStart(*Box));
  if (Found < 0) {
    OfferNextGroup(state);
    return;
  }
  FocusArticle(*Box, Found);
}

void ReadNextUnread(TNewsState& state) {
  ui::TView* Window = state.Reading.CurrentArticleWindow;
  if (!state.Reading.ArticleWindowOpen || !Window) return;
  const int Shown = FocusedArticleIndex(state);
  // The window gives the list back and posts the skip of the article it
  // showed; that is done here instead.
  ui::Message(Window, ui::evCommand, ui::cmClose, Window);
  TArticleListBox* Box = OpenList(state);
  if (!Box || Shown < 0 || Shown != FocusedArticleIndex(state)) return;
  state.Reading.Articles->Article(Shown)->SetRead(true);
  if (ui::TProgram* App = ui::TProgram::Application; App && App->HasPendingEvent()) {
    ui::TEvent Pending;
    App->GetProgramEvent(Pending);
    if (!(Pending.What == ui::evBroadcast && Pending.Message.Command == config::cmSkip))
      App->PutProgramEvent(Pending);
  }
  const int Found = FindUnread(state, Shown + 1);
  if (Found < 0) {
    Box->DrawView();
    OfferNextGroup(state);
    return;
  }
  FocusArticle(*Box, Found);
  // The list box tells its window, which posts the read command.
  Box->SelectItem(Box->Focused);
}

void MarkThreadRead(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box) return;
  const int Thread = FocusedThread(*Box);
  for (int I = Box->Threads.First(Thread); I < Box->Threads.End(Thread); ++I)
    state.Reading.Articles->Article(I)->SetRead(true);
  FocusRowAfter(state, *Box, Box->Threads.End(Thread) - 1);
}

void MarkReadToHere(TNewsState& state) {
  TArticleListBox* Box = OpenList(state);
  if (!Box) return;
  const int Thread = FocusedThread(*Box);
  const int Last = Box->Threads.RowFolded(Box->Focused) ? Box->Threads.End(Thread) - 1
                                                        : Box->Threads.ArticleAt(Box->Focused);
  for (int I = 0; I <= Last; ++I) state.Reading.Articles->Article(I)->SetRead(true);
  FocusRowAfter(state, *Box, Last);
}

}  // namespace news
