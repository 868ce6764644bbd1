#include "news/ArticleWindow.h"

#include "config/Commands.h"
#include "news/ArticleList.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"

namespace news {

TArticleWindow::~TArticleWindow() {
  using namespace config;
  // A window refused before it was opened (low memory) changes nothing.
  if (Reading.CurrentArticleWindow != this) return;
  ui::TView::DisableCommands(
      {cmPasteFile, cmFollowUp, cmPost, cmSaveArticle, cmReadNext, cmPrintArticle, cmEmail});
  ui::TView::EnableCommands({cmScanGroups, cmCompose});
  if (ListHoldsArticles()) ui::TView::EnableCommands({cmRead, cmSkip, cmReadAll, cmUnread, cmUnreadAll});
  SetArticleListInput(true);
  // The window itself goes with the base class, right after this.
  Reading.ArticleWindowOpen = false;
  Reading.FollowUpPrepared = false;
  Reading.CurrentArticleWindow = nullptr;
  // The composition's posted state goes with its window.
  Reading.PostedMessageId.clear();
  Reading.PostedGroups.clear();
  Reading.SupersedesId.clear();
  // Through the one pending slot: Read Next's read request, posted after
  // this, takes its place, so an article is skipped once.
  if (!Reading.NewArticleWindow && ui::TProgram::Application)
    ui::TProgram::Application->PutProgramEvent(ui::TEvent::Broadcast(cmSkip));
  Reading.NewArticleWindow = false;
}

bool ListHoldsArticles() { return Reading.Articles && Reading.Articles->Count() > 0; }

void SetArticleListInput(bool enabled) {
  TArticleListDialog* list = Reading.ArticleListDialog;
  if (!list) return;
  list->SetState(ui::sfDisabled, !enabled);
  // The list comes back to the front: the window that covered it is gone.
  if (enabled) list->Select();
}

void DestroyArticleWindow() {
  TArticleWindow* window = Reading.CurrentArticleWindow;
  if (!window || !window->Owner) return;
  window->Owner->Destroy(window);
}

}  // namespace news
