#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace edit {
struct TEditState;
}

// Reading an article: ARTICLE, and its text loaded into the article
// window; a text too large for the editor may go to a file instead.
namespace news {

struct TNewsState;

// Command cmRead: reads the article focused in the article list window.
// Does nothing without a focused article. editing is the program's editing
// state: its overflow flag, set by the editor's dialog hook, and the save
// dialog's last directory, which a save of an overflowing text uses.
void ReadArticle(TNewsState& state, edit::TEditState& editing);

// Reads article `number` of the current group into a new article window
// titled `title` (the article's list line), as cmRead does for the focused
// article: sends ARTICLE, switches the commands to reading, disables the
// article list window and loads the text. False, with the reason told to
// the user, when no window was opened.
// From a list opened offline, the text comes from the header cache, which keeps every
// article read whole (within cache_bodies_mb); NotKeptText when it has not.
bool LoadArticle(TNewsState& state, int32_t number, const std::string& title, edit::TEditState& editing);
inline constexpr const char* NotKeptText = "Not connected, and this article is not kept offline.";

// --- The rules of the text, for tests -----------------------------------------

// The status line that starts the text of article `number`: "220 N",
// then a blank or the line's end.
bool StartsArticle(std::string_view status, std::string_view number);

// The text a piece of the wire puts into the editor. A piece is a whole
// line, or part of a line longer than the line reader hands over at once
// (cut: no line end came with it), its dot-stuffing undone.
std::string EditorText(std::string_view piece, bool cut);
// The same, appended to Text (the loader reuses one string for every line).
void AppendEditorText(std::string& text, std::string_view piece, bool cut);

// The empty lines after a loaded article; a follow-up takes them off again.
constexpr int TrailingEmptyLines = 19;

// The most text an article too long for the editor writes to its file: an
// article, not a disk image. A longer one leaves no file.
inline constexpr size_t OverflowFileLimit = size_t{64} << 20;

}  // namespace news
