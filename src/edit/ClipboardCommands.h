#pragma once

namespace ui {
class TEditor;
struct TEditorShare;
}  // namespace ui
namespace edit {
struct TEditState;
}

// The two Edit menu commands that work through the clipboard (the editors'
// shared clipboard, a file editor): pasting a file into the composition and
// ROT-13 of the clipboard's text. Without a clipboard both do nothing.
namespace edit {

// Command cmPasteFile: asks for a file ("Paste File"), loads it into the
// clipboard of target's share and inserts the clipboard's whole text at
// target's cursor, replacing its selection. The clipboard keeps the file's
// text, so Paste can insert it again. A file that cannot be opened empties the clipboard
// and inserts nothing; one that does not fit inserts nothing and says so.
// Does nothing without a target. The file's loading reports through the
// editor dialog hook installed on editing.
void PasteFile(TEditState& editing, ui::TEditor* target);

// Command cmRot13: replaces each letter of the clipboard's text by the one
// 13 places further on in the alphabet, so that doing it twice gives the
// text back. The modified mark and undo stay as they were.
void Rot13Clipboard(ui::TEditorShare& editors);

// One character's ROT-13: letters a-z and A-Z move, every other byte stays.
char Rot13(char c);

}  // namespace edit
