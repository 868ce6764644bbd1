#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class TEditor;
}
namespace news {
struct TNewsState;
}

// Preparing a text for posting or mailing: a follow-up of the article
// being read, or a new article for the open group. Both fill the
// composition fields of the reading state, which the Post and EMail
// dialogs take as their defaults.
namespace compose {

// The follow-up's subject from the article's list line (read mark, number,
// one blank, subject): "Re: " and the subject, or the subject alone when
// it already begins with "Re: " in any case; cut to 80 characters.
std::string FollowUpSubject(std::string_view listLine);

// The user and host of the first address in a From value, without angle
// brackets or the name; both empty when it holds no "@". Each at most 64
// characters.
struct TMailAddress {
  std::string User;
  std::string Host;
};
TMailAddress MailAddressOf(std::string_view from);

// Takes the header lines out from the top of the editor's text, up to and
// with the first empty line (the last line of the text, with no line end
// after it, stays), and returns them, a folded header joined to one line.
std::vector<std::string> RemoveHeader(ui::TEditor& editor);

// "In Article <id> "From value" says:", without a line end.
std::string AttributionLine(std::string_view messageId, std::string_view from);

// Turns the editor's text, an article as reading loaded it (header, empty
// line, body, 19 empty lines), into a follow-up: the reference headers go
// into state.Reading (ParentReferences, ParentMessageId, ComposeGroups,
// ParentFrom, then MailToUser and MailToHost; ComposeSubject from
// listLine), the header and the 19 lines come out, the attribution line
// goes on top, every line below it gets "> ", and the cursor is left on a
// fresh line at the end after an empty one. The modified mark is cleared.
void QuoteArticle(news::TNewsState& state, ui::TEditor& editor, std::string_view listLine);

// Command cmFollowUp: turns the open reading window into a composition of
// the follow-up (editable, blue, the composing status line), its subject
// from the list line of the article being read, and switches the commands
// to composing. Does nothing without an article window.
void FollowUp(news::TNewsState& state);

// Command cmSupersede: turns the reading window, when it holds an article
// of the user's own, into a composition of its text (without its header
// and the signature posting added) that replaces it when posted: the same
// groups, subject and References, and Supersedes with the Cancel-Key of
// the old article. Refused with a box, the window unchanged, for somebody
// else's article or without a usable Cancel-Lock secret.
void SupersedeArticle(news::TNewsState& state);

// Command cmCompose: opens an empty composition window, "New Article",
// over the whole desktop for the group focused in the news-groups window,
// switches the commands to composing and takes the article list's input
// away while it is open. Does nothing while an article window is open.
void ComposeNew(news::TNewsState& state);

}  // namespace compose
