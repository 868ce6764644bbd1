#include "news/ArticleWindow.h"

#include "config/Commands.h"
#include "news/ArticleList.h"
#include "news/ArticleView.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"

namespace news {

bool TArticleWindow::Valid(uint16_t command) {
  if ((command == ui::cmClose || command == ui::cmQuit) && State.Reading.CurrentArticleWindow == this &&
      State.KeepComposition && !State.KeepComposition())
    return false;
  return ui::TEditWindow::Valid(command);
}

TArticleWindow::~TArticleWindow() {
  using namespace config;
  TArticleState& reading = State.Reading;
  // A window refused before it was opened (low memory) changes nothing.
  if (reading.CurrentArticleWindow != this) return;
  // Nothing typed goes with the window.
  if (State.KeepComposition) State.KeepComposition();
  ui::TView::DisableCommands({cmPasteFile, cmFollowUp, cmPost, cmSaveArticle, cmReadNext, cmPrintArticle,
                              cmEmail, cmToggleHeaders, cmToggleWrap});
  ui::TView::EnableCommands({cmScanGroups, cmCompose});
  if (ListHoldsArticles(State)) ui::TView::EnableCommands({cmRead, cmSkip, cmReadAll, cmUnread, cmUnreadAll});
  SetArticleListInput(State, true);
  // The window itself goes with the base class, right after this.
  reading.ArticleWindowOpen = false;
  reading.FollowUpPrepared = false;
  reading.CurrentArticleWindow = nullptr;
  // The composition's posted state goes with its window.
  reading.PostedMessageId.clear();
  reading.PostedGroups.clear();
  reading.SupersedesId.clear();
  reading.PostponedFile.clear();
  reading.ComposeDistribution.clear();
  // Through the one pending slot: Read Next's read request, posted after
  // this, takes its place, so an article is skipped once.
  if (!reading.NewArticleWindow && ui::TProgram::Application)
    ui::TProgram::Application->PutProgramEvent(ui::TEvent::Broadcast(cmSkip));
  reading.NewArticleWindow = false;
}

void TArticleWindow::ShowArticle() {
  ui::TFileEditor& editor = *Editor;
  // The header ends at the first empty line; the editor keeps the body,
  // and only the header is swapped for the lines shown.
  size_t end = 0;
  while (end < editor.TextLength() && editor.LineEnd(end) != end) end = editor.NextLine(end);
  separated_ = end < editor.TextLength();
  header_ = editor.GetText(0, end);
  viewHeaderBytes_ = end + (separated_ ? 2 : 0);
  flowed_ = FlowedFormatOf(header_);
  rawBody_ = flowed_.Flowed ? editor.GetText(viewHeaderBytes_, editor.TextLength()) : std::string();
  // The signature runs from the last line that is exactly "-- " to the
  // end; looked for while the editor's gap is still at the end of the text.
  const size_t sig = editor.FindLast("\r\n-- \r\n");
  if (sig != std::string_view::npos && sig + 2 >= viewHeaderBytes_)
    signatureOffset_ = sig + 2 - viewHeaderBytes_;
  else if (separated_ && editor.GetText(viewHeaderBytes_, viewHeaderBytes_ + 5) == "-- \r\n")
    signatureOffset_ = 0;
  else
    signatureOffset_ = std::string::npos;
  viewing_ = true;
  editor.SavedTextSource = [this] { return WholeText(); };
  editor.LineColors = [this](int line, std::string_view text) { return ColorsOf(line, text); };
  ShowView();
  // Last: the rows are worked out once, for the view.
  editor.SetWrap(true);
}

void TArticleWindow::ShowView() {
  ui::TFileEditor& editor = *Editor;
  const std::vector<std::string> names = HeaderNames(State.Stored.Settings.Text("headers"));
  std::string shown = ShownHeader(header_, names, allHeaders_);
  headerLines_ = 0;
  for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at + 2))
    ++headerLines_;
  if (separated_) shown += "\r\n";
  bool fits;
  if (flowed_.Flowed) {
    fits = editor.SetText(shown + JoinFlowed(rawBody_, flowed_.DelSp));
  } else {
    editor.SetSelect(0, viewHeaderBytes_, true);
    fits = editor.InsertText(shown, false);
  }
  if (!fits) {
    // A view that would not fit the editor (a joined body is a little
    // longer, never by much) gives way to the article itself.
    shown = header_ + (separated_ ? "\r\n" : "");
    editor.SetText(shown + (flowed_.Flowed ? rawBody_ : std::string()));
    flowed_ = {};
    rawBody_.clear();
    headerLines_ = 0;
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at + 2))
      ++headerLines_;
    if (separated_) --headerLines_;
  }
  viewHeaderBytes_ = shown.size();
  signatureLine_ = -1;
  if (flowed_.Flowed) {
    // Joining moved it: looked for in the joined text.
    const size_t sig = editor.FindLast("\r\n-- \r\n");
    if (sig != std::string_view::npos && sig + 2 >= viewHeaderBytes_) signatureLine_ = editor.LineOf(sig + 2);
  } else if (signatureOffset_ != std::string::npos) {
    signatureLine_ = editor.LineOf(viewHeaderBytes_ + signatureOffset_);
  }
  editor.SetCurPtr(0);
  editor.TrackCursor(false);
  editor.SetModified(false);
}

void TArticleWindow::ToggleHeaders() {
  if (!viewing_) return;
  ui::TFileEditor& editor = *Editor;
  // Read into the body, the reader keeps his place: the text at the cursor
  // stays on its row of the window.
  const size_t cursor = editor.CurPtr();
  const bool inBody = cursor >= viewHeaderBytes_;
  const size_t bodyAt = cursor - viewHeaderBytes_;
  const int row = editor.Cursor.y;
  allHeaders_ = !allHeaders_;
  ShowView();
  if (!inBody) return;
  editor.SetCurPtr(viewHeaderBytes_ + bodyAt);
  editor.TrackCursor(false);
  editor.ScrollTo(0, editor.Delta.y + editor.Cursor.y - row);
}

void TArticleWindow::ToggleWrap() {
  if (!viewing_) return;
  Editor->SetWrap(!Editor->Wrap());
}

void TArticleWindow::HandleEvent(ui::TEvent& event) {
  if (viewing_ && event.What == ui::evKeyDown && event.KeyDown.Unicode == 0) {
    const unsigned char ch = event.KeyDown.CharCode();
    if (ch == 'h' || ch == 'H' || ch == 'w' || ch == 'W') {
      ClearEvent(event);
      if (ch == 'h' || ch == 'H')
        ToggleHeaders();
      else
        ToggleWrap();
      return;
    }
  }
  ui::TEditWindow::HandleEvent(event);
}

std::string TArticleWindow::WholeText() const {
  if (!viewing_) return Editor->Text();
  std::string whole = header_;
  if (separated_) whole += "\r\n";
  whole += flowed_.Flowed ? rawBody_ : Editor->GetText(viewHeaderBytes_, Editor->TextLength());
  return whole;
}

void TArticleWindow::EndView(TEndAs as) {
  if (!viewing_) return;
  const std::string whole = WholeText();
  viewing_ = false;
  Editor->SavedTextSource = nullptr;
  Editor->SetWrap(false);
  headerLines_ = 0;
  signatureLine_ = -1;
  Editor->SetText(as == TEndAs::Quoted ? QuotableArticle(whole) : whole);
  header_.clear();
  rawBody_.clear();
}

ui::TEditor::TLineColors TArticleWindow::ColorsOf(int line, std::string_view text) const {
  ui::TEditor::TLineColors colors;
  if (line < headerLines_) {
    // A header's name, up to its colon; a folded line is all value.
    const size_t colon = text.find(':');
    if (!text.empty() && text[0] != ' ' && text[0] != '\t' && colon != std::string_view::npos) {
      colors.Lead = ui::wpNameText;
      colors.LeadBytes = colon + 1;
    }
    return colors;
  }
  if (signatureLine_ >= 0 && line >= signatureLine_) {
    colors.Text = ui::wpDimmedText;
    return colors;
  }
  const int depth = QuoteDepth(text);
  if (depth > 0) colors.Text = depth % 2 == 1 ? ui::wpQuoted1 : ui::wpQuoted2;
  return colors;
}

bool ListHoldsArticles(const TNewsState& state) {
  return state.Reading.Articles && state.Reading.Articles->Count() > 0;
}

void SetArticleListInput(TNewsState& state, bool enabled) {
  TArticleListDialog* list = state.Reading.ArticleListDialog;
  if (!list) return;
  list->SetState(ui::sfDisabled, !enabled);
  // The list comes back to the front: the window that covered it is gone.
  if (enabled) list->Select();
}

void DestroyArticleWindow(TNewsState& state) {
  TArticleWindow* window = state.Reading.CurrentArticleWindow;
  if (!window || !window->Owner) return;
  window->Owner->Destroy(window);
}

}  // namespace news
