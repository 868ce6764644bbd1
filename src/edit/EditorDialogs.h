#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class TDialog;
class TEditWindow;
class TFileEditor;
}  // namespace ui

// The program's answers to the questions every editor asks: file names
// for saving, the search text, confirmations and error reports; and the
// article window's save and print commands built on them.
namespace edit {

// The editing values the program shares, in one object: the application
// owns the one of a run and hands it to the editor dialog hook and the
// commands that need it.
struct TEditState {
  // Set when an editor ran out of room for its text; the article window
  // looks at it after filling its editor to offer saving what overflowed.
  bool BufferOverflow = false;
  // Set by PrintArticle for the one save-as request that follows; the hook
  // then prints instead of asking for a file name, and clears it.
  bool PrintRequested = false;
  // The directory of the last file chosen in a save dialog (no trailing
  // slash); the next save dialog starts there. Empty at start-up.
  std::string LastFileDir;
  // The editor whose text the print path prints; only set while
  // PrintArticle's save-as request is on its way.
  ui::TFileEditor* PrintSource = nullptr;
};
// The printers of the print dialog's radio buttons, in their order.
extern const std::array<std::string, 4> PrinterDevices;

// The editor dialog hook: kind is one of the ed* codes of ui/Editor.h with
// the info that goes with it; the answer is cmOK, cmCancel, cmYes or cmNo.
uint16_t AnswerEditorDialog(TEditState& editing, uint16_t kind, void* info);
// The hook on editing, to install as the Dialog of the editors' share;
// editing must outlive it.
std::function<uint16_t(uint16_t kind, void* info)> EditorDialogFor(TEditState& editing);

// The "Find" dialog, not yet run. Its record is the input line's (a
// length byte and 80 characters) followed by the option word.
std::unique_ptr<ui::TDialog> CreateFindDialog();

// Saves the window's text under a name the user chooses (the editor's
// save-as request). Does nothing for a null window.
void SaveArticle(ui::TEditWindow* window);
// Asks for a printer and prints the window's text there, as held (CR LF
// lines). Does nothing for a null window.
void PrintArticle(TEditState& editing, ui::TEditWindow* window);

}  // namespace edit
