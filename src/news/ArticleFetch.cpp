#include "news/ArticleFetch.h"

#include <chrono>
#include <memory>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "news/GroupCache.h"
#include "news/NewsGroupsWindow.h"
#include "news/SessionState.h"
#include "ui/core/Program.h"
#include "ui/widgets/MsgBox.h"

namespace news {

namespace {

void ErrorBox(const std::string& text) { ui::MessageBox(text, ui::mfError | ui::mfOKButton); }

// The fetch in the windows: the wait box with its count, the boxes, and
// between lines the idle step, which keeps the clock going and the screen
// showing it (the passes call it every progress slice, not per line: a list
// of thousands of lines must not pay a repaint for each).
class TWindowFetch : public TFetchEvents {
 public:
  explicit TWindowFetch(bool ownWaitBox) : ownWaitBox_(ownWaitBox) {}
  ~TWindowFetch() override {
    if (shown_) config::CloseWaitBox();
  }
  TWindowFetch(const TWindowFetch&) = delete;
  TWindowFetch& operator=(const TWindowFetch&) = delete;

  void Started() override {
    if (!ownWaitBox_) return;
    config::ShowWaitBox(FetchWaitText);
    shown_ = true;
  }
  void Refused(const std::string& text) override {
    ErrorBox(text);
    if (config::ShownWaitBox() && ownWaitBox_) config::CloseWaitBox();
  }
  void Added(int32_t count) override { config::ShowWaitCount(count); }
  bool MemoryLow() override { return ui::TProgram::LowMemory(); }
  void OutOfMemory() override {
    ui::MessageBox(OutOfMemoryText, ui::mfError | ui::mfOKButton, config::hcAnswerFirst);
  }
  void Advance(size_t) override {
    if (ui::TProgram* app = ui::TProgram::Application) {
      app->Idle();
      app->UpdateScreen();
    }
  }

 private:
  bool ownWaitBox_;
  bool shown_ = false;
};

}  // namespace

bool ListLacksThreadHeaders(const TNewsState& state) {
  if (!state.Reading.Articles || state.Reading.Articles->Count() == 0) return false;
  for (int i = 0; i < state.Reading.Articles->Count(); ++i)
    if (!state.Reading.Articles->Article(i)->MessageId.empty()) return false;
  return true;
}

void FetchThreadHeaders(TNewsState& state) {
  if (!state.Session.Connected || !state.Reading.ArticleListGroup || !ListLacksThreadHeaders(state)) return;
  if (state.Reading.Headers.XhdrTried && !state.Reading.Headers.XhdrWorks) return;
  TWindowFetch events(true);
  THeaderPasses(*state.Session.Conn, *state.Reading.ArticleListGroup, *state.Reading.Articles,
                state.Reading.Headers, events, 0)
      .RunThreadHeaders();
}

config::TGroupRec* FocusedGroup(TNewsState& state) {
  if (!state.NewsGroupsList || !state.Stored.Groups) return nullptr;
  const int Index = state.NewsGroupsList->Focused;
  if (Index < 0 || Index >= state.Stored.Groups->Count()) return nullptr;
  return state.Stored.Groups->Group(Index);
}

bool FetchArticleList(TNewsState& state) {
  config::TGroupRec* group = FocusedGroup(state);
  if (!group) return false;
  if (!state.Reading.Articles)
    state.Reading.Articles = std::make_unique<TArticleCollection>(state.Stored.Params);
  state.Reading.OfflineList = !state.Session.Connected;
  TGroupCache cache(HeaderCache(state), CacheServerName(state), *group);
  TWindowFetch events(!state.Reading.ScanningGroups && !state.Reading.OfflineList);
  THeaderPasses passes(*state.Session.Conn, *group, *state.Reading.Articles, state.Reading.Headers, events,
                       config::MaxArticlesLimit(state.Stored.Params));
  if (cache.Active()) passes.SetCache(&cache);
  bool listed = false;
  if (state.Reading.OfflineList) {
    listed = passes.RunOffline();
    if (!listed) ErrorBox(NotCachedText);
  } else {
    listed = passes.Run();
  }
  state.Reading.ListCut = passes.Cut();
  // The merge keeps the exact marks beside the group store's ranges.
  state.Reading.ReadMarks = cache.ReadMarks();
  state.Reading.CachedGroup = group;
  state.Reading.CachedGroupId = cache.Active() ? cache.GroupId() : 0;
  // The list window holds the articles now; the cache's pages need not
  // sit beside it.
  if (cache::THeaderCache* c = HeaderCache(state)) c->ReleaseMemory();
  ReportCacheNotices(state);
  return listed;
}

}  // namespace news
