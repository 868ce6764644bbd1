#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace edit {
struct TEditState;
}

// Reading an article: ARTICLE, and its text loaded into the article
// window; a text too large for the editor may go to a file instead.
namespace news {

// Command cmRead: reads the article focused in the article list window.
// Does nothing without a focused article. editing is the program's editing
// state: its overflow flag, set by the editor's dialog hook, and the save
// dialog's last directory, which a save of an overflowing text uses.
void ReadArticle(edit::TEditState& editing);

// Reads article `number` of the current group into a new article window
// titled `title` (the article's list line), as cmRead does for the focused
// article: sends ARTICLE, passes over lines an earlier, cut-short transfer
// left on the connection, switches the commands to reading, disables the
// article list window and loads the text. False, with the reason told to
// the user, when no window was opened.
bool LoadArticle(int32_t number, const std::string& title, edit::TEditState& editing);

// --- The rules of the text, for tests -----------------------------------------

// What a line read in answer to ARTICLE is.
enum class TReplyLine {
  Error,  // the reply refuses (its first character is "4"), or the read was given up
  Start,  // "220 N": the article's text follows
  Stale,  // anything else: left on the connection by an earlier article
};
TReplyLine ClassifyReplyLine(std::string_view line, bool readAbandoned, std::string_view number);

// The text a piece of the wire puts into the editor. A piece is a whole
// line, or part of a line longer than the line reader hands over at once
// (cut: no line end came with it); lineStart says it begins a line. RFC
// 3977 3.1.1: a leading dot was doubled by the server and loses one.
std::string EditorText(std::string_view piece, bool lineStart, bool cut);
// The same, appended to Text (the loader reuses one string for every line).
void AppendEditorText(std::string& text, std::string_view piece, bool lineStart, bool cut);
// The line "." ends the text; only a whole line, never the rest of a long one.
inline bool EndsText(std::string_view piece, bool lineStart) { return lineStart && piece == "."; }

// The empty lines after a loaded article; a follow-up takes them off again.
constexpr int TrailingEmptyLines = 19;

}  // namespace news
