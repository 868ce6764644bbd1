#include "news/ArticleList.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "config/Commands.h"
#include "config/Settings.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "news/ArticleFetch.h"
#include "news/GroupCache.h"
#include "news/HeaderText.h"
#include "news/NewsGroupsWindow.h"
#include "news/Scoring.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/core/TextCells.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/ScrollBar.h"

namespace news {

namespace {

using config::TReadRange;

constexpr const char* ScanWaitText = "Scanning for unread articles...";
constexpr size_t StyledSubjectWidth = 45;
constexpr size_t StyledGap = 5;
constexpr size_t StyledAuthorWidth = 20;

const ui::TCommandSet ArticleCommands = [] {
  ui::TCommandSet set{config::cmRead,       config::cmSkip,       config::cmReadAll,    config::cmUnread,
                      config::cmFoldThread, config::cmFoldAll,    config::cmNextThread, config::cmPrevThread,
                      config::cmNextUnread, config::cmThreadRead, config::cmReadToHere};
  set += config::ScoreCommands;
  return set;
}();
const ui::TCommandSet ListWindowCommands{config::cmCompose, config::cmUnreadAll};
const ui::TCommandSet GroupWindowCommands{config::cmSubscribe, config::cmUnsubscribe, config::cmListAll,
                                          config::cmCatchUp, config::cmArticleList};

bool HasArticles(const TNewsState& state) {
  return state.Reading.Articles && state.Reading.Articles->Count() > 0;
}

void EnableArticleCommands(const TNewsState& state) {
  if (HasArticles(state))
    ui::TView::EnableCommands(ArticleCommands);
  else
    ui::TView::DisableCommands(ArticleCommands);
  ui::TView::EnableCommands(ListWindowCommands);
}

// A range with 64-bit ends, so that nothing overflows next to the largest
// article numbers.
struct TSpan {
  int64_t First;
  int64_t Last;
  int64_t Size() const { return Last - First + 1; }
};

// Appends [S, E] to ascending spans, joining it to the last one when they
// touch or overlap.
void AddSpan(std::vector<TSpan>& Spans, int64_t S, int64_t E) {
  if (S > E) return;
  if (!Spans.empty() && S <= Spans.back().Last + 1) {
    Spans.back().Last = std::max(Spans.back().Last, E);
    return;
  }
  Spans.push_back({S, E});
}

int32_t ToNumber(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The merge over the listed articles in ascending number order.
// The exact read marks beside the ranges just written, when the list
// came with them: nothing read is forgotten for want of a 21st range.
void SaveExactReadMarks(TNewsState& state, const config::TGroupRec& Group, int64_t First, int64_t Last,
                        const std::vector<const TArticleRec*>& List) {
  cache::THeaderCache* Cache = HeaderCache(state);
  if (!Cache || state.Reading.CachedGroupId == 0 || &Group != state.Reading.CachedGroup) return;
  std::vector<int32_t> Unread;
  for (const TArticleRec* Article : List)
    if (!Article->IsRead()) Unread.push_back(Article->Number);
  if (First > 0 && First <= Last)
    state.Reading.ReadMarks = MergedReadMarks(state.Reading.ReadMarks, static_cast<int32_t>(First),
                                              static_cast<int32_t>(Last), std::move(Unread));
  Cache->SetReadState(state.Reading.CachedGroupId, state.Reading.ReadMarks, RangesText(Group.Ranges));
}

void Merge(TNewsState& state, config::TGroupRec& Group, const std::vector<const TArticleRec*>& List) {
  const auto Old = Group.Ranges;
  const int64_t FirstArticle = Group.FirstArticle;
  const int64_t LastArticle = Group.LastArticle;

  // Runs of unread articles with consecutive numbers; a read article or a
  // jump in the numbering ends a run.
  std::vector<TSpan> Runs;
  bool InRun = false;
  bool Started = false;
  int64_t RunStart = 0, Prev = 0;
  for (size_t I = 0; I < List.size(); ++I) {
    if (I + PrefetchDistance < List.size()) PrefetchArticle(List[I + PrefetchDistance], true);
    const TArticleRec* Article = List[I];
    const int64_t N = Article->Number;
    if (Started && N == Prev) continue;  // a number listed twice counts once
    if (!Article->IsRead()) {
      if (!InRun) {
        InRun = true;
        RunStart = N;
      } else if (N != Prev + 1) {
        Runs.push_back({RunStart, Prev});
        RunStart = N;
      }
    } else if (InRun) {
      Runs.push_back({RunStart, Prev});
      InRun = false;
    }
    Prev = N;
    Started = true;
  }
  if (InRun) Runs.push_back({RunStart, Prev});

  // Everything from FirstArticle to LastArticle is read but the runs.
  std::vector<TSpan> Read;
  const int64_t FirstUnread = !Runs.empty() ? Runs.front().First : (LastArticle == 0 ? 0 : LastArticle + 1);
  if (FirstArticle < FirstUnread) AddSpan(Read, FirstArticle, FirstUnread - 1);
  for (size_t I = 0; I + 1 < Runs.size(); ++I) AddSpan(Read, Runs[I].Last + 1, Runs[I + 1].First - 1);
  if (!Runs.empty() && Runs.back().Last < LastArticle) AddSpan(Read, Runs.back().Last + 1, LastArticle);

  // Above LastArticle nothing was listed: what was read there stays read,
  // every old range (or its part) of it. Below FirstArticle the server has
  // nothing any more.
  std::vector<TSpan> Carried;
  for (const TReadRange& Range : Old)
    if (!Range.Empty() && Range.Last > LastArticle)
      Carried.push_back({std::max<int64_t>(Range.First, LastArticle + 1), Range.Last});
  std::sort(Carried.begin(), Carried.end(), [](const TSpan& A, const TSpan& B) { return A.First < B.First; });
  for (const TSpan& Span : Carried) AddSpan(Read, Span.First, Span.Last);

  // Too many for the table: the smallest read ranges are left out. Their
  // articles are listed again next time; an unread article never becomes
  // read by this.
  // Of equal sizes the higher numbers go first.
  if (Read.size() > static_cast<size_t>(config::ReadRangeCount)) {
    std::vector<size_t> Order(Read.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    const auto Keep = Order.begin() + config::ReadRangeCount;
    std::nth_element(Order.begin(), Keep, Order.end(), [&](size_t A, size_t B) {
      return Read[A].Size() != Read[B].Size() ? Read[A].Size() > Read[B].Size() : A < B;
    });
    std::vector<size_t> Kept(Order.begin(), Keep);
    std::sort(Kept.begin(), Kept.end());
    std::vector<TSpan> Fits;
    for (size_t I : Kept) Fits.push_back(Read[I]);
    Read = std::move(Fits);
  }

  TRangeTable Table;
  for (const TSpan& Span : Read) AddRange(Table, ToNumber(Span.First), ToNumber(Span.Last));
  Group.Ranges = Table.Ranges;
  SaveExactReadMarks(state, Group, FirstArticle, LastArticle, List);
}

// The listed articles in ascending number order, whatever the list's order.
std::vector<const TArticleRec*> ByNumber(const TArticleCollection& Articles) {
  std::vector<const TArticleRec*> List;
  List.reserve(static_cast<size_t>(Articles.Count()));
  for (int I = 0; I < Articles.Count(); ++I) List.push_back(Articles.Article(I));
  // A list by number is in that order already, which one pass sees.
  bool Sorted = true;
  for (size_t I = 1; I < List.size() && Sorted; ++I) {
    if (I + PrefetchDistance < List.size()) PrefetchArticle(List[I + PrefetchDistance]);
    Sorted = List[I - 1]->Number <= List[I]->Number;
  }
  if (!Sorted)
    std::stable_sort(List.begin(), List.end(),
                     [](const TArticleRec* A, const TArticleRec* B) { return A->Number < B->Number; });
  return List;
}

// The window's title tells how many articles the score file killed.
void ShowTitle(TNewsState& state) {
  if (!state.Reading.ArticleListDialog || !state.Reading.ArticleListGroup) return;
  state.Reading.ArticleListDialog->Title = ArticleListTitle(state, state.Reading.ArticleListGroup->Name);
  state.Reading.ArticleListDialog->DrawView();
}

void SaveStore(TNewsState& state) {
  const config::TStoreStatus Saved = config::SaveGroupStore(state.Stored);
  if (!Saved.Ok()) ui::MessageBox(Saved.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace

int GroupIndex(const TNewsState& state, const config::TGroupRec* Group) {
  if (!state.Stored.Groups || !Group) return -1;
  for (int I = 0; I < state.Stored.Groups->Count(); ++I)
    if (state.Stored.Groups->At(I) == Group) return I;
  return -1;
}

// --- The list box ----------------------------------------------------------

TArticleListBox::TArticleListBox(TNewsState& state, const ui::TRect& Bounds, int NumCols,
                                 ui::TScrollBar* ScrollBar)
    : ui::TListBox(Bounds, NumCols, ScrollBar), State(state) {}

namespace {

// Where the subject begins: after the read mark, the number and a blank.
size_t SubjectStart(const std::string& Text) {
  const size_t Blank = Text.find(' ', 1);
  return Blank == std::string::npos ? Text.size() : Blank + 1;
}

std::string Styled(std::string Text, const TArticleRec& Article, uint16_t ListStyle) {
  if (ListStyle != 1) return Text;
  // Columns on the screen: a wide character fills two, a combining mark none.
  const auto Columns = [](size_t N) { return static_cast<int>(N); };
  Text.resize(ui::ColumnsToBytes(Text, Columns(StyledSubjectWidth)));
  Text.append(static_cast<size_t>(Columns(StyledSubjectWidth + StyledGap) - ui::TextWidth(Text)), ' ');
  Text += Article.Author.substr(0, ui::ColumnsToBytes(Article.Author, Columns(StyledAuthorWidth)));
  return Text;
}

}  // namespace

std::string ArticleLineText(const TNewsState& state, const TArticleRec& Article, uint16_t ListStyle,
                            std::string_view Tree) {
  std::string Text = Article.ListText;
  if (!Text.empty() && !Article.IsRead() && Article.Score != 0 && Article.Score >= ScoreLimits(state).High)
    Text[0] = HighMark;
  if (SortByReferences(state.Stored.Params) && Article.Depth > 0) {
    // A reply's subject stands two columns further in per level; the
    // stored text keeps its read mark and number first.
    const int Levels = std::min(Article.Depth, MaxIndentDepth);
    if (Tree.empty())
      Text.insert(SubjectStart(Text), static_cast<size_t>(2 * Levels), ' ');
    else
      Text.insert(SubjectStart(Text), Tree);
  }
  return Styled(std::move(Text), Article, ListStyle);
}

std::string FoldedLineText(const TArticleRec& First, int Articles, int Unread, uint16_t ListStyle) {
  std::string Text = First.ListText;
  if (!Text.empty()) Text[0] = Unread > 0 ? UnreadMark : ReadMark;
  Text.insert(SubjectStart(Text),
              "(" + std::to_string(Unread) + " of " + std::to_string(Articles) + " unread) ");
  return Styled(std::move(Text), First, ListStyle);
}

std::string TArticleListBox::GetText(int Item, int MaxLen) {
  const TNewsState& state = State;
  if (!state.Reading.Articles || Item < 0 || Item >= Threads.Rows()) return {};
  const int Index = Threads.ArticleAt(Item);
  if (Index >= state.Reading.Articles->Count()) return {};
  const TArticleRec& Article = *state.Reading.Articles->Article(Index);
  const uint16_t Style = state.Stored.Params.ListStyle.Get();
  std::string Text;
  if (Threads.RowFolded(Item)) {
    const int Thread = Threads.ThreadOf(Index);
    int Unread = 0;
    for (int I = Threads.First(Thread); I < Threads.End(Thread); ++I)
      Unread += !state.Reading.Articles->Article(I)->IsRead();
    Text = FoldedLineText(Article, Threads.End(Thread) - Threads.First(Thread), Unread, Style);
  } else {
    Text = ArticleLineText(state, Article, Style, Threads.TreePrefix(Index, ui::Utf8Text));
  }
  if (MaxLen >= 0) Text = CutToChars(Text, static_cast<size_t>(MaxLen));
  return Text;
}

void TArticleListBox::ShowArticles() {
  Threads.Build(State.Reading.Articles.get(), true, State.Stored.Settings.Flag("threads_folded"));
  Focused = 0;
  TopItem = 0;
  SetRange(Threads.Rows());
  if (Range > 0) FocusItem(0);
  DrawView();
}

void TArticleListBox::ShowRows(int Article) {
  SetRange(Threads.Rows());
  if (Range > 0) FocusItem(Threads.RowOf(Article));
  DrawView();
}

int FocusedArticleIndex(const TNewsState& state) {
  TArticleListBox* Box = state.Reading.ArticleListBox;
  if (!Box || !state.Reading.Articles || Box->Threads.Rows() != Box->Range) return -1;
  if (Box->Focused < 0 || Box->Focused >= Box->Range) return -1;
  const int Index = Box->Threads.ArticleAt(Box->Focused);
  if (Index >= state.Reading.Articles->Count()) return -1;
  if (!Box->Threads.RowFolded(Box->Focused)) return Index;
  const int Thread = Box->Threads.ThreadOf(Index);
  for (int I = Index; I < Box->Threads.End(Thread); ++I)
    if (!state.Reading.Articles->Article(I)->IsRead()) return I;
  return Index;
}

TArticleRec* FocusedArticle(const TNewsState& state) {
  const int Index = FocusedArticleIndex(state);
  return Index < 0 ? nullptr : state.Reading.Articles->Article(Index);
}

// --- The window ------------------------------------------------------------

TArticleListDialog::TArticleListDialog(TNewsState& state, const ui::TRect& Bounds, std::string Title)
    : ui::TDialog(Bounds, std::move(Title)), State(state) {}

TArticleListDialog::~TArticleListDialog() {
  TNewsState& state = State;
  if (state.Reading.ArticleListDialog != this) return;
  // At the very end of the program the store may be gone before the window.
  config::TGroupRec* Group =
      GroupIndex(state, state.Reading.ArticleListGroup) >= 0 ? state.Reading.ArticleListGroup : nullptr;
  bool Merged = false;
  // A list the score file emptied still has its killed articles to store.
  if ((HasArticles(state) || (state.Reading.Articles && state.Reading.KilledArticles > 0)) && Group &&
      !state.ArticleListRefilling) {
    if (!SortByNumber(state.Stored.Params)) {
      // The merge walks the list by number; the preference is the user's
      // and comes back unchanged.
      const uint16_t Order = state.Stored.Params.SortOrder.Get();
      state.Stored.Params.SortOrder.Set(0);
      state.Reading.Articles = ReorderArticles(*state.Reading.Articles, state.Reading.Articles->Count());
      state.Stored.Params.SortOrder.Set(Order);
    }
    MergeReadRanges(state, *Group, *state.Reading.Articles);
    Merged = true;
  }
  state.Reading.Articles.reset();
  state.Reading.ArticleListDialog = nullptr;
  state.Reading.ArticleListBox = nullptr;
  state.Reading.ArticleListGroup = nullptr;
  state.Reading.ArticleListOpen = false;
  state.Reading.OfflineList = false;
  ui::TView::DisableCommands(ArticleCommands);
  ui::TView::DisableCommands(ListWindowCommands);
  ui::TView::EnableCommands(GroupWindowCommands);
  if (state.NewsGroupsWindow) {
    state.NewsGroupsWindow->SetState(ui::sfDisabled, false);
    state.NewsGroupsWindow->Select();
  }
  // Written at once, so that a crash costs at most the marks of a list
  // still open.
  if (Merged) SaveStore(state);
  if (cache::THeaderCache* Cache = HeaderCache(state)) {
    Cache->Checkpoint();
    // Nothing of the cache need stay in memory until the next list.
    Cache->ReleaseMemory();
  }
  if (const int Index = GroupIndex(state, Group);
      state.NewsGroupsList && Index >= 0 && Index + 1 < state.Stored.Groups->Count())
    state.NewsGroupsList->FocusItem(Index + 1);
}

void TArticleListDialog::HandleEvent(ui::TEvent& Event) {
  ui::TDialog::HandleEvent(Event);
  if (Event.What == ui::evBroadcast && Event.Message.Command == ui::cmListItemSelected) {
    PutEvent(ui::TEvent::Command(config::cmRead));
    ClearEvent(Event);
  }
}

void OpenArticleList(TNewsState& state) {
  ui::TProgram* App = ui::TProgram::Application;
  if (!App || !App->Desktop) return;
  if (state.Reading.ArticleListOpen) {
    if (state.Reading.ArticleListDialog) state.Reading.ArticleListDialog->Select();
    return;
  }
  config::TGroupRec* Group = FocusedGroup(state);
  if (!Group) return;

  state.Reading.Articles = std::make_unique<TArticleCollection>(state.Stored.Params, 50, 25);
  state.Reading.KilledArticles = 0;
  PrepareScoring(state, Group->Name);
  const bool Ok = FetchArticleList(state);
  // The session may have ended while the server was waited for.
  if ((!state.Session.Connected && !state.Reading.OfflineList) || !state.NewsGroupsList) {
    state.Reading.Articles.reset();
    return;
  }
  if (Ok) ScoreArticles(state, Group->Name);
  if (!HasArticles(state)) {
    // Every article was killed: they are stored read now, as the window's
    // merge would (a scan opens no window).
    if (state.Reading.KilledArticles > 0) {
      MergeReadRanges(state, *Group, *state.Reading.Articles);
      SaveStore(state);
    }
    state.Reading.Articles.reset();
    if (state.Reading.ScanningGroups || !Ok) return;
  }
  EnableArticleCommands(state);
  ui::TView::DisableCommands(GroupWindowCommands);
  if (state.NewsGroupsWindow) state.NewsGroupsWindow->SetState(ui::sfDisabled, true);
  state.Reading.ArticleListOpen = true;
  state.Reading.ArticleListGroup = Group;

  auto Window = std::make_unique<TArticleListDialog>(state, ui::TRect(1, 1, 77, 21),
                                                     ArticleListTitle(state, Group->Name));
  Window->HelpCtx = config::hcArticleList;
  Window->Insert(
      std::make_unique<ui::TButton>(ui::TRect(10, 17, 20, 19), "~R~ead", config::cmRead, ui::bfDefault));
  Window->Insert(
      std::make_unique<ui::TButton>(ui::TRect(25, 17, 35, 19), "~S~kip", config::cmSkip, ui::bfNormal));
  Window->Insert(
      std::make_unique<ui::TButton>(ui::TRect(40, 17, 50, 19), "~U~nRead", config::cmUnread, ui::bfNormal));
  Window->Insert(
      std::make_unique<ui::TButton>(ui::TRect(55, 17, 65, 19), "~D~one", config::cmDone, ui::bfNormal));
  auto* Bar = Window->Insert(std::make_unique<ui::TScrollBar>(ui::TRect(73, 1, 74, 16)));
  TArticleListBox* Box =
      Window->Insert(std::make_unique<TArticleListBox>(state, ui::TRect(2, 1, 73, 16), 1, Bar));
  Box->ShowArticles();

  state.Reading.ArticleListBox = Box;
  state.Reading.ArticleListDialog = App->Desktop->Insert(std::move(Window));
  SetDisconnectCloser(state, TDisconnectStep::ArticleList, [&state] { DestroyArticleListWindow(state); });
}

void DestroyArticleListWindow(TNewsState& state) {
  TArticleListDialog* Window = state.Reading.ArticleListDialog;
  if (!Window || !Window->Owner) return;
  Window->Owner->Destroy(Window);
}

// --- The commands ----------------------------------------------------------

void SkipArticle(TNewsState& state) {
  TArticleListBox* Box = state.Reading.ArticleListBox;
  TArticleRec* Article = FocusedArticle(state);
  if (!Article) return;
  Article->SetRead(true);
  if (Box->Focused + 1 < Box->Range)
    Box->FocusItem(Box->Focused + 1);
  else
    Box->DrawView();
  Box->Select();
}

void MarkUnread(TNewsState& state) {
  TArticleListBox* Box = state.Reading.ArticleListBox;
  TArticleRec* Article = FocusedArticle(state);
  if (!Article) return;
  Article->SetRead(false);
  if (Box->Focused + 1 < Box->Range) Box->FocusItem(Box->Focused + 1);
  Box->Select();
  Box->DrawView();
}

void MarkAllRead(TNewsState& state) {
  if (!state.Reading.Articles) return;
  for (int I = 0; I < state.Reading.Articles->Count(); ++I) state.Reading.Articles->Article(I)->SetRead(true);
  if (state.Reading.ArticleListBox) state.Reading.ArticleListBox->DrawView();
}

std::string UnreadAllQuestion(const config::TGroupRec& Group) {
  const int64_t Count = Group.FirstArticle > 0 && Group.LastArticle >= Group.FirstArticle
                            ? int64_t(Group.LastArticle) - Group.FirstArticle + 1
                            : 0;
  return "Mark all " + std::to_string(Count) + " articles of " + Group.Name + " unread?";
}

void UnreadAll(TNewsState& state) {
  config::TGroupRec* Group = state.Reading.ArticleListGroup;
  if (!state.Reading.ArticleListOpen || !Group) return;
  // Its key is the letter of the Done button: one press by mistake would
  // wipe the group's read state.
  if (ui::MessageBox(UnreadAllQuestion(*Group),
                     ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton | ui::mfDefaultNo) != ui::cmYes)
    return;
  // The list may have gone while the box was up.
  if (!state.Reading.ArticleListOpen || state.Reading.ArticleListGroup != Group) return;
  Group->Ranges.fill(config::EmptyRange);
  state.Reading.Articles = std::make_unique<TArticleCollection>(state.Stored.Params, 50, 25);
  state.Reading.KilledArticles = 0;
  if (state.Reading.ArticleListBox) state.Reading.ArticleListBox->ShowArticles();
  state.Reading.ArticleListOpen = true;
  state.ArticleListRefilling = true;
  PrepareScoring(state, Group->Name);
  const bool Ok = FetchArticleList(state);
  state.ArticleListRefilling = false;
  // The window may have gone while the server was waited for.
  if (!state.Reading.ArticleListBox) return;
  if (Ok) ScoreArticles(state, Group->Name);
  ShowTitle(state);
  state.Reading.ArticleListBox->ShowArticles();
  EnableArticleCommands(state);
}

void ScanForUnread(TNewsState& state) {
  if (state.Reading.ArticleListOpen) DestroyArticleListWindow(state);
  if (!state.NewsGroupsList || !state.Stored.Groups || state.Stored.Groups->Count() == 0) return;
  state.Reading.ScanningGroups = true;
  config::ShowWaitBox(ScanWaitText);
  for (;;) {
    OpenArticleList(state);
    if (HasArticles(state) || !state.NewsGroupsList) break;
    const int Next = state.NewsGroupsList->Focused + 1;
    if (Next >= state.Stored.Groups->Count()) break;
    state.NewsGroupsList->FocusItem(Next);
  }
  config::CloseWaitBox();
  state.Reading.ScanningGroups = false;
}

void ReadNextArticle(TNewsState& state, ui::TView* ReadingWindow) {
  if (!state.Reading.ArticleWindowOpen || !ReadingWindow) return;
  const int Focused = FocusedArticleIndex(state);
  const int Row = state.Reading.ArticleListBox ? state.Reading.ArticleListBox->Focused : -1;
  // The window enables the list again and posts the skip broadcast for
  // the article it showed.
  ui::Message(ReadingWindow, ui::evCommand, ui::cmClose, ReadingWindow);
  TArticleListBox* Box = state.Reading.ArticleListBox;
  if (!Box || Focused < 0 || Focused != FocusedArticleIndex(state) || Row + 1 >= Box->Range) return;
  SkipArticle(state);
  // The list box tells the window, which posts the read command into the
  // pending slot in place of the skip: the article is marked once.
  Box->SelectItem(Row + 1);
}

void ResortArticles(TNewsState& state, int Capacity) {
  if (!state.Reading.Articles) return;
  // A list that came without the thread headers gets them now, so that
  // its trees are the ones a fetch in this order would give.
  if (SortByReferences(state.Stored.Params)) FetchThreadHeaders(state);
  // The session may have ended while the server was waited for.
  if (!state.Reading.Articles) return;
  state.Reading.Articles = ReorderArticles(*state.Reading.Articles, Capacity);
  if (state.Reading.ArticleListBox) state.Reading.ArticleListBox->ShowArticles();
}

void RedrawArticleList(TNewsState& state) {
  if (state.Reading.ArticleListBox) state.Reading.ArticleListBox->DrawView();
}

void RescoreArticleList(TNewsState& state) {
  TArticleListBox* Box = state.Reading.ArticleListBox;
  if (!state.Reading.ArticleListOpen || !Box || !state.Reading.ArticleListGroup || state.ArticleListRefilling)
    return;
  if (!state.Reading.Articles)
    state.Reading.Articles = std::make_unique<TArticleCollection>(state.Stored.Params, 50, 25);
  // The focus stays on its article, or goes to the one that took its place.
  const TArticleRec* Focused = FocusedArticle(state);
  const int Index = std::max(0, FocusedArticleIndex(state));
  // An article being read stays listed until the list opens again.
  ScoreArticles(state, state.Reading.ArticleListGroup->Name, true, state.Reading.ArticleWindowOpen);
  const TArticleCollection& List = *state.Reading.Articles;
  int Focus = std::min(Index, List.Count() - 1);
  for (int I = 0; I < List.Count(); ++I)
    if (List.Article(I) == Focused) Focus = I;
  // The threads are taken anew from what is left.
  Box->Threads.Build(state.Reading.Articles.get(), true, state.Stored.Settings.Flag("threads_folded"));
  if (Focus >= 0)
    Box->ShowRows(Focus);
  else
    Box->ShowRows(0);
  ShowTitle(state);
  if (!state.Reading.ArticleWindowOpen) EnableArticleCommands(state);
}

bool MergeOpenArticleList(TNewsState& state) {
  if (!state.Reading.ArticleListOpen || state.ArticleListRefilling ||
      GroupIndex(state, state.Reading.ArticleListGroup) < 0)
    return false;
  if (!HasArticles(state) && !(state.Reading.Articles && state.Reading.KilledArticles > 0)) return false;
  Merge(state, *state.Reading.ArticleListGroup, ByNumber(*state.Reading.Articles));
  return true;
}

// --- The merge -------------------------------------------------------------

bool AddRange(TRangeTable& Table, int32_t S, int32_t E) {
  for (int I = 0; I < Table.Count; ++I) {
    TReadRange& Entry = Table.Ranges[static_cast<size_t>(I)];
    if (int64_t{Entry.First} == int64_t{E} + 1) {
      Entry.First = S;
      return true;
    }
    if (int64_t{Entry.Last} == int64_t{S} - 1) {
      Entry.Last = E;
      return true;
    }
  }
  if (Table.Count >= config::ReadRangeCount) return false;
  Table.Ranges[static_cast<size_t>(Table.Count++)] = {S, E};
  return true;
}

void MergeReadRanges(TNewsState& state, config::TGroupRec& Group, const TArticleCollection& Articles) {
  Merge(state, Group, ByNumber(Articles));
}

}  // namespace news
