#include "edit/ClipboardCommands.h"

#include <memory>

#include "edit/EditorDialogs.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/FileEditor.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/MsgBox.h"

namespace edit {
namespace {

// The history list the file dialogs of saving use.
constexpr uint8_t FileHistoryId = 101;

void NoRoom() {
  ui::MessageBox("Not enough edit buffer space to paste the file.", ui::mfError | ui::mfOKButton);
}

}  // namespace

char Rot13(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>('a' + (c - 'a' + 13) % 26);
  if (c >= 'A' && c <= 'Z') return static_cast<char>('A' + (c - 'A' + 13) % 26);
  return c;
}

void PasteFile(TEditState& editing, ui::TEditor* target) {
  auto* clip = target ? dynamic_cast<ui::TFileEditor*>(target->Share.Clipboard) : nullptr;
  ui::TProgram* app = ui::Application();
  if (!clip || !target || !app || !app->Desktop) return;
  auto dialog = app->ValidView(
      std::make_unique<ui::TFileDialog>("*.*", "Paste File", "~N~ame", ui::fdOKButton, FileHistoryId));
  if (!dialog) return;
  dialog->SetFileName(clip->FileName);
  if (app->Desktop->ExecView(dialog.get()) == ui::cmCancel) return;
  clip->FileName = dialog->GetFileName();
  dialog.reset();

  // Every paste loads afresh: a file that did not fit last time must not
  // keep later, smaller ones out.
  editing.BufferOverflow = false;
  if (!clip->LoadFile()) {
    // A file that could not be read has been reported by the hook.
    if (editing.BufferOverflow) NoRoom();
    return;
  }
  // An empty file leaves a selection in the composition alone.
  if (clip->TextLength() == 0) return;
  clip->SetSelect(0, clip->TextLength(), false);
  if (!target->InsertFrom(clip)) NoRoom();
}

void Rot13Clipboard(ui::TEditorShare& editors) {
  if (!editors.Clipboard) return;
  editors.Clipboard->MapText(Rot13);
  editors.Clipboard->DrawView();
}

}  // namespace edit
