#include "compose/FollowUp.h"

#include <cctype>

#include "compose/ArticleIdentity.h"
#include "compose/ArticleText.h"
#include "compose/CancelArticle.h"
#include "compose/PostArticle.h"
#include "config/Commands.h"
#include "config/StoredState.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/HeaderText.h"
#include "news/NewsGroupsWindow.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/MsgBox.h"

namespace compose {
namespace {

constexpr size_t MaxSubject = 80;
constexpr size_t MaxGroups = 255;
constexpr size_t MaxMessageId = 80;
constexpr size_t MaxFrom = 80;
constexpr size_t MaxReferences = 255;
constexpr size_t MaxMailPart = 64;
constexpr size_t MaxListLine = 80;

using namespace config;

// A decoded header line may hold characters of several bytes: none is torn.
std::string Cut(std::string_view text, size_t max) { return news::CutToBytes(text, max); }

std::string Upper(std::string_view text) {
  std::string up(text);
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up;
}

// A header name matches in any case when a colon and exactly one blank
// follow it.
bool IsHeader(std::string_view line, std::string_view nameColonBlank) {
  return Upper(line.substr(0, nameColonBlank.size())) == nameColonBlank;
}

void TakeParentHeader(std::string_view line, news::TArticleState& reading) {
  if (IsHeader(line, "REFERENCES: "))
    reading.ParentReferences = Cut(line.substr(12), news::MaxParentReferences);
  else if (IsHeader(line, "MESSAGE-ID: "))
    reading.ParentMessageId = Cut(line.substr(12), MaxMessageId);
  else if (IsHeader(line, "NEWSGROUPS: "))
    reading.ComposeGroups = Cut(line.substr(12), MaxGroups);
  else if (IsHeader(line, "FOLLOWUP-TO: "))
    reading.ParentFollowupTo = Cut(line.substr(13), MaxGroups);
  else if (IsHeader(line, "REPLY-TO: "))
    reading.ParentReplyTo = Cut(line.substr(10), MaxGroups);
  else if (IsHeader(line, "FROM: "))
    reading.ParentFrom = Cut(line.substr(6), MaxFrom);
}

void DeleteLineAt(ui::TEditor& editor, size_t pos) {
  const size_t start = editor.LineStart(pos);
  editor.DeleteRange(start, editor.NextLine(start), false);
}

bool IsContinuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

}  // namespace

std::vector<std::string> RemoveHeader(ui::TEditor& editor) {
  editor.SetCurPtr(0);
  std::vector<std::string> headers;
  std::string header;
  auto take = [&headers](std::string& line) {
    if (!line.empty()) headers.push_back(std::move(line));
  };
  while (editor.LineEnd(0) < editor.TextLength()) {
    std::string line = Cut(editor.GetText(0, editor.LineEnd(0)), news::MaxParentReferences);
    DeleteLineAt(editor, 0);
    if (IsContinuation(line) && !header.empty()) {
      header = Cut(header + line, news::MaxParentReferences);
      continue;
    }
    take(header);
    header = std::move(line);
    if (header.empty()) break;
  }
  take(header);
  return headers;
}

namespace {

// From the end of the text: each time the line above the cursor's goes.
void RemoveTrailingLines(ui::TEditor& editor) {
  for (int i = 0; i < news::TrailingEmptyLines; ++i) {
    const size_t end = editor.TextLength();
    DeleteLineAt(editor, editor.PrevLine(end));
    editor.SetCurPtr(editor.TextLength());
  }
}

// The signature posting adds, as it came back in the article: an empty
// line and the signature's lines at the end of text. Its length, or 0.
size_t SignatureTail(const config::TStoredState& stored, std::string_view text) {
  const std::span<const std::string> signature = SignatureBlock(stored);
  if (signature.empty()) return 0;
  std::string tail = "\r\n";
  for (const std::string& line : signature) tail += line + "\r\n";
  if (text.size() <= tail.size() || text.substr(text.size() - tail.size()) != tail) return 0;
  // The line before the empty one ends where the tail starts.
  return text.compare(text.size() - tail.size() - 1, 1, "\n") == 0 ? tail.size() : 0;
}

// The name of the group focused in the news-groups window, or empty.
std::string FocusedGroupName(const news::TNewsState& state) {
  const config::TGroupCollection* groups = state.Stored.Groups.get();
  if (!state.NewsGroupsList || !groups) return {};
  const int item = state.NewsGroupsList->Focused;
  if (item < 0 || item >= groups->Count()) return {};
  return groups->Group(item)->Name;
}

// The address in the first angle brackets outside quotes and comments that
// holds an @, or the whole value: a display name may hold an address of
// its own ("ann@example.net" <mallory@example.org>).
std::string_view AngleAddress(std::string_view from) {
  bool quoted = false;
  int depth = 0;
  size_t open = std::string_view::npos;
  for (size_t i = 0; i < from.size(); ++i) {
    const char c = from[i];
    if (c == '\\' && (quoted || depth > 0)) {
      ++i;
    } else if (quoted) {
      quoted = c != '"';
    } else if (depth > 0) {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      depth = 1;
    } else if (c == '<') {
      open = i;
    } else if (c == '>' && open != std::string_view::npos) {
      const std::string_view inner = from.substr(open + 1, i - open - 1);
      if (inner.find('@') != std::string_view::npos) return inner;
      open = std::string_view::npos;
    }
  }
  return from;
}

}  // namespace

std::string FollowUpSubject(std::string_view listLine) {
  const std::string line = news::CutToChars(listLine, MaxListLine);
  listLine = line;
  std::string subject;
  const size_t blank = listLine.size() > 1 ? listLine.find(' ', 1) : std::string_view::npos;
  if (blank != std::string_view::npos) subject = listLine.substr(blank + 1);
  if (Upper(std::string_view(subject).substr(0, 4)) != "RE: ") subject = "Re: " + subject;
  // The subject field holds MaxSubject bytes: a character that would not
  // fit whole is left out.
  return news::CutToBytes(subject, MaxSubject);
}

TMailAddress MailAddressOf(std::string_view from) {
  TMailAddress address;
  from = AngleAddress(from);
  const size_t at = from.find('@');
  if (at == std::string_view::npos) return address;
  const size_t before = from.substr(0, at).find_last_of(" <");
  const size_t userStart = before == std::string_view::npos ? 0 : before + 1;
  address.User = Cut(from.substr(userStart, at - userStart), MaxMailPart);
  const std::string_view rest = from.substr(at + 1);
  address.Host = Cut(rest.substr(0, rest.find_first_of(" >,")), MaxMailPart);
  return address;
}

std::string AttributionLine(std::string_view messageId, std::string_view from) {
  return "In Article " + std::string(messageId) + " \"" + std::string(from) + "\" says:";
}

void QuoteArticle(news::TNewsState& state, ui::TEditor& editor, std::string_view listLine) {
  news::TArticleState& reading = state.Reading;
  reading.ComposeSubject = FollowUpSubject(listLine);
  reading.ParentMessageId.clear();
  reading.ParentReferences.clear();
  reading.ParentFrom.clear();
  reading.ComposeGroups.clear();
  reading.ParentFollowupTo.clear();
  reading.ParentReplyTo.clear();
  reading.SupersedesId.clear();
  reading.PostedMessageId.clear();
  reading.PostedGroups.clear();

  for (const std::string& header : RemoveHeader(editor)) TakeParentHeader(header, reading);
  RemoveTrailingLines(editor);
  reading.ComposeGroups = Cut(FollowUpGroups(reading.ComposeGroups, reading.ParentFollowupTo), MaxGroups);

  // Mail to the author goes where the article asks for it.
  TMailAddress author = MailAddressOf(reading.ParentReplyTo);
  if (author.User.empty() || author.Host.empty()) author = MailAddressOf(reading.ParentFrom);
  reading.MailToUser = author.User;
  reading.MailToHost = author.Host;

  editor.SetCurPtr(0);
  editor.InsertText(AttributionLine(reading.ParentMessageId, reading.ParentFrom) + "\r\n", false);
  // Every line below the attribution, the empty last one too.
  const int quoted = editor.LineCount() - 1;
  for (int i = 0; i < quoted; ++i) {
    editor.InsertText("> ", false);
    editor.SetCurPtr(editor.NextLine(editor.CurPtr()));
  }
  editor.SetCurPtr(editor.LineEnd(editor.CurPtr()));
  editor.InsertText("\r\n\r\n", false);
  editor.SetModified(false);
}

void FollowUp(news::TNewsState& state) {
  news::TArticleWindow* window = state.Reading.CurrentArticleWindow;
  if (!window || !window->Editor) return;
  // The list line of the article being read; the window's title is the
  // same line, should the list have gone.
  const news::TArticleRec* article = news::FocusedArticle(state);
  const std::string listLine = article ? article->ListText : window->Title;

  ui::TView::DisableCommands({cmScanGroups, cmFollowUp, cmReadNext, cmToggleHeaders, cmToggleWrap});
  ui::TView::EnableCommands({cmPasteFile, cmPost, cmEmail});
  state.Reading.FollowUpPrepared = true;
  window->HelpCtx = hcComposing;
  // Drawn once, when the follow-up is ready.
  window->Editor->Hide();
  window->MakeEditable();
  // The follow-up quotes the article, not its view.
  window->EndView();
  QuoteArticle(state, *window->Editor, listLine);
  window->Editor->Show();
}

void SupersedeArticle(news::TNewsState& state) {
  news::TArticleState& reading = state.Reading;
  news::TArticleWindow* window = reading.CurrentArticleWindow;
  if (!window || !window->Editor || !window->ReadOnly()) {
    ui::MessageBox("Read the article to supersede first.", ui::mfError | ui::mfOKButton);
    return;
  }
  // Nothing changes before the article is known to be the user's own and
  // a key for it can be made.
  ui::TEditor& editor = *window->Editor;
  const TArticleHead head = HeadOf(HeadLinesOf(window->WholeText()));
  if (const std::string refusal = RefusalFor(state.Stored, head, "superseded"); !refusal.empty()) {
    ui::MessageBox(refusal, ui::mfError | ui::mfOKButton);
    return;
  }
  if (PostingSecret(state, true).Outcome != TSecretOutcome::Ready) return;

  ui::TView::DisableCommands({cmScanGroups, cmFollowUp, cmReadNext, cmToggleHeaders, cmToggleWrap});
  ui::TView::EnableCommands({cmPasteFile, cmPost, cmEmail});
  reading.FollowUpPrepared = true;
  window->HelpCtx = hcComposing;
  editor.Hide();
  window->MakeEditable();
  // The replacement starts from the article as it was sent.
  window->EndView(news::TArticleWindow::TEndAs::AsRead);
  RemoveHeader(editor);
  RemoveTrailingLines(editor);
  if (const size_t tail = SignatureTail(state.Stored, editor.Text()); tail > 0)
    editor.DeleteRange(editor.TextLength() - tail, editor.TextLength(), false);

  // The replacement stands where the old article stood: the same groups,
  // subject and References.
  std::vector<std::string> ancestors = MessageIds(head.References);
  reading.ParentMessageId.clear();
  reading.ParentReferences.clear();
  if (!ancestors.empty()) {
    reading.ParentMessageId = ancestors.back();
    ancestors.pop_back();
    for (const std::string& id : ancestors)
      reading.ParentReferences += (reading.ParentReferences.empty() ? "" : " ") + id;
  }
  reading.ComposeSubject = Cut(head.Subject, MaxSubject);
  reading.ComposeGroups = Cut(head.Newsgroups, MaxGroups);
  reading.ParentFrom.clear();
  reading.ParentFollowupTo.clear();
  reading.ParentReplyTo.clear();
  reading.PostedMessageId.clear();
  reading.PostedGroups.clear();
  reading.SupersedesId = head.MessageId;
  window->Title = "Supersede " + head.MessageId;
  if (window->Frame) window->Frame->DrawView();
  editor.SetCurPtr(0);
  editor.SetModified(false);
  editor.Show();
}

void ComposeNew(news::TNewsState& state) {
  ui::TProgram* app = ui::TProgram::Application;
  news::TArticleState& reading = state.Reading;
  if (!app || !app->Desktop || reading.ArticleWindowOpen) return;
  reading.ComposeSubject.clear();
  reading.ParentMessageId.clear();
  reading.ParentReferences.clear();
  reading.ParentFrom.clear();
  reading.MailToUser.clear();
  reading.MailToHost.clear();
  reading.ParentFollowupTo.clear();
  reading.ParentReplyTo.clear();
  reading.SupersedesId.clear();
  reading.PostedMessageId.clear();
  reading.PostedGroups.clear();
  reading.ComposeGroups = Cut(FocusedGroupName(state), MaxGroups);

  const ui::TCommandSet listCommands{cmScanGroups, cmRead,   cmFollowUp,  cmCompose, cmSkip,
                                     cmReadAll,    cmUnread, cmUnreadAll, cmReadNext};
  const ui::TCommandSet composingCommands{cmPasteFile, cmPost, cmSaveArticle, cmPrintArticle, cmEmail};
  ui::TView::DisableCommands(listCommands);
  ui::TView::EnableCommands(composingCommands);
  news::SetArticleListInput(state, false);
  auto made = app->ValidView(
      std::make_unique<news::TArticleWindow>(state, app->Desktop->GetExtent(), "", 2, "New Article", false));
  if (!made) {
    // The out-of-memory box has been shown: the list is as it was.
    ui::TView::DisableCommands(composingCommands);
    ui::TView::EnableCommands({cmScanGroups, cmCompose});
    if (news::ListHoldsArticles(state))
      ui::TView::EnableCommands({cmRead, cmSkip, cmReadAll, cmUnread, cmUnreadAll});
    news::SetArticleListInput(state, true);
    return;
  }
  made->HelpCtx = hcComposing;
  made->Editor->SetModified(false);
  reading.CurrentArticleWindow = app->Desktop->Insert(std::move(made));
  reading.ArticleWindowOpen = true;
  reading.NewArticleWindow = true;
}

}  // namespace compose
