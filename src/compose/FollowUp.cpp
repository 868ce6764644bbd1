#include "compose/FollowUp.h"

#include <cctype>

#include "news/SessionState.h"
#include "ui/editor/Editor.h"

namespace compose {
namespace {

constexpr size_t MaxSubject = 80;
constexpr size_t MaxGroups = 255;
constexpr size_t MaxMessageId = 80;
constexpr size_t MaxFrom = 80;
constexpr size_t MaxReferences = 255;
constexpr size_t MaxMailPart = 64;
constexpr size_t MaxHeaderLine = 255;
constexpr size_t MaxListLine = 80;
// Reading appends this many empty lines after an article's text.
constexpr int TrailingLines = 19;

std::string Cut(std::string_view text, size_t max) { return std::string(text.substr(0, max)); }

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
    reading.ParentReferences = Cut(" " + std::string(line.substr(12)), MaxReferences);
  else if (IsHeader(line, "MESSAGE-ID: "))
    reading.ParentMessageId = Cut(line.substr(12), MaxMessageId);
  else if (IsHeader(line, "NEWSGROUPS: "))
    reading.ComposeGroups = Cut(line.substr(12), MaxGroups);
  else if (IsHeader(line, "FROM: "))
    reading.ParentFrom = Cut(line.substr(6), MaxFrom);
}

void DeleteLineAt(ui::TEditor& editor, size_t pos) {
  const size_t start = editor.LineStart(pos);
  editor.DeleteRange(start, editor.NextLine(start), false);
}

// Takes the header lines out from the top of the text, up to and with the
// first empty line; the last line of the text (no line end after it) stays.
void RemoveHeader(ui::TEditor& editor, news::TArticleState& reading) {
  editor.SetCurPtr(0);
  while (editor.LineEnd(0) < editor.TextLength()) {
    const std::string line = Cut(editor.GetText(0, editor.LineEnd(0)), MaxHeaderLine);
    TakeParentHeader(line, reading);
    DeleteLineAt(editor, 0);
    if (line.empty()) break;
  }
}

// From the end of the text: each time the line above the cursor's goes.
void RemoveTrailingLines(ui::TEditor& editor) {
  for (int i = 0; i < TrailingLines; ++i) {
    const size_t end = editor.TextLength();
    DeleteLineAt(editor, editor.PrevLine(end));
    editor.SetCurPtr(editor.TextLength());
  }
}

}  // namespace

std::string FollowUpSubject(std::string_view listLine) {
  listLine = listLine.substr(0, MaxListLine);
  std::string subject;
  const size_t blank = listLine.size() > 1 ? listLine.find(' ', 1) : std::string_view::npos;
  if (blank != std::string_view::npos) subject = listLine.substr(blank + 1);
  if (Upper(std::string_view(subject).substr(0, 4)) != "RE: ") subject = "Re: " + subject;
  return Cut(subject, MaxSubject);
}

TMailAddress MailAddressOf(std::string_view from) {
  TMailAddress address;
  const size_t at = from.find('@');
  if (at == std::string_view::npos) return address;
  const size_t before = from.substr(0, at).find_last_of(" <");
  const size_t userStart = before == std::string_view::npos ? 0 : before + 1;
  address.User = Cut(from.substr(userStart, at - userStart), MaxMailPart);
  const std::string_view rest = from.substr(at + 1);
  address.Host = Cut(rest.substr(0, rest.find_first_of(" >")), MaxMailPart);
  return address;
}

std::string AttributionLine(std::string_view messageId, std::string_view from) {
  return "In Article " + std::string(messageId) + " \"" + std::string(from) + "\" says:";
}

void QuoteArticle(ui::TEditor& editor, std::string_view listLine) {
  news::TArticleState& reading = news::Reading;
  reading.ComposeSubject = FollowUpSubject(listLine);
  reading.ParentMessageId.clear();
  reading.ParentReferences.clear();
  reading.ParentFrom.clear();
  reading.ComposeGroups.clear();

  RemoveHeader(editor, reading);
  RemoveTrailingLines(editor);

  const TMailAddress author = MailAddressOf(reading.ParentFrom);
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

}  // namespace compose
