/*
 * Answers what an editor asks through its dialog hook, and drives saving and printing by way of
 * that same hook. A kind code comes in at AnswerEditorDialog, which reports an error, gives a
 * fixed answer or runs a modal dialog on the desktop, and the returned command tells the editor
 * how to go on. Printing borrows the save-as route: PrintArticle marks the shared TEditState,
 * sends the save command, and the hook sees the mark and prints instead of asking for a name. The
 * marks must therefore be set before the command is sent and cleared after it.
 */
#include "edit/EditorDialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sys/Printer.h"
#include "sys/Shell.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/EditWindow.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/RadioButtons.h"
#include "ui/widgets/StaticText.h"

namespace edit {

// PrintPath indexes this with the radio buttons' Value, so the entries must keep the order of the
// labels in CreatePrintDialog: Value 2 is LPT2 in both.
const std::array<std::string, 4> PrinterDevices{"PRN", "LPT1", "LPT2", "LPT3"};

namespace {

constexpr uint8_t SaveHistoryId = 101;

ui::TDesktop* DesktopOrNull() {
  ui::TProgram* app = ui::Application();
  return app ? app->Desktop : nullptr;
}

uint16_t ErrorBox(const std::string& text) { return ui::MessageBox(text, ui::mfError | ui::mfOKButton); }

// "Error writing file %s." with the name in place of %s.
uint16_t ErrorBoxWithName(const char* before, const void* info, const char* after) {
  // For the write and create errors info must point to a std::string; null leaves the name blank.
  const std::string* name = static_cast<const std::string*>(info);
  return ErrorBox(std::string(before) + (name ? *name : std::string()) + after);
}

// The directory of a full file name, without a trailing slash (the root
// keeps its own).
std::string DirectoryPart(const std::string& fileName) {
  // "/home/a/x.txt" gives "/home/a" and "/x.txt" gives "/"; a bare "x.txt" gives an empty string,
  // which SavePath takes as no directory to start in.
  return std::filesystem::path(fileName).parent_path().string();
}

// Anything already at that name is worth the question, also a file the
// user may not read: saving would replace it all the same.
bool Exists(const std::string& fileName) {
  struct stat st {};
  // lstat looks at a link itself, so a link whose target is gone still counts as present.
  return ::lstat(fileName.c_str(), &st) == 0;
}

// Without a desktop, a dialog or a name to fill in, the answer stays cmCancel. A new name returns
// the dialog's own answer, an existing one cmYes once its replacement is confirmed.
uint16_t SavePath(TEditState& editing, std::string* fileName) {
  // The working directory belongs to the whole process, so it is noted here and put back once the
  // dialog is done.
  std::string noted = sys::CurrentDirectory();
  std::string why;
  if (!editing.LastFileDir.empty()) sys::ChangeDirectory(editing.LastFileDir, why);
  uint16_t answer = ui::cmCancel;
  ui::TProgram* app = ui::Application();
  ui::TDesktop* desk = DesktopOrNull();
  if (app && desk && fileName) {
    auto dialog = app->ValidView(
        std::make_unique<ui::TFileDialog>("*.*", "Save file as", "~N~ame", ui::fdOKButton, SaveHistoryId));
    if (dialog) {
      dialog->SetFileName(*fileName);
      answer = desk->ExecView(dialog.get());
      if (answer != ui::cmCancel) {
        *fileName = dialog->GetFileName();
        editing.LastFileDir = DirectoryPart(*fileName);
        if (Exists(*fileName)) {
          uint16_t replace =
              ui::MessageBox("File exists.  Replace it?", ui::mfWarning | ui::mfYesButton | ui::mfNoButton);
          // Anything but Yes, such as closing the box, counts as cancelling.
          answer = replace == ui::cmYes ? ui::cmYes : ui::cmCancel;
        }
      }
    }
  }
  if (!noted.empty()) sys::ChangeDirectory(noted, why);
  return answer;
}

// The dialog owns the radio buttons; printers only points into it and must not be used after the
// dialog is destroyed.
std::unique_ptr<ui::TDialog> CreatePrintDialog(ui::TRadioButtons*& printers) {
  using ui::TRect;
  auto d = std::make_unique<ui::TDialog>(TRect(20, 7, 60, 16), "Print Article");
  printers = d->Insert(std::make_unique<ui::TRadioButtons>(
      TRect(8, 3, 32, 5), std::vector<std::string>{"~P~RN", "LPT~1~", "LPT~2~", "LPT~3~"}));
  d->Insert(std::make_unique<ui::TStaticText>(TRect(2, 2, 35, 3), "Choose a Printer"));
  d->Insert(std::make_unique<ui::TButton>(TRect(7, 6, 17, 8), "~O~K", ui::cmOK, ui::bfDefault));
  // Inserted last, so Cancel has the focus when the dialog opens.
  d->Insert(std::make_unique<ui::TButton>(TRect(23, 6, 33, 8), "~C~ancel", ui::cmCancel, ui::bfNormal));
  return d;
}

uint16_t PrintPath(TEditState& editing) {
  ui::TProgram* app = ui::Application();
  ui::TDesktop* desk = DesktopOrNull();
  if (app && desk) {
    ui::TRadioButtons* printers = nullptr;
    auto dialog = app->ValidView(CreatePrintDialog(printers));
    if (dialog && desk->ExecView(dialog.get()) == ui::cmOK) {
      // Held to the last entry, so a Value of 7 would pick index 3.
      size_t item = std::min<size_t>(printers->Value, PrinterDevices.size() - 1);
      std::string text = editing.PrintSource ? editing.PrintSource->SavedText() : std::string();
      if (!sys::PrintTo(PrinterDevices[item], text)) ErrorBox("Could not access printer");
    }
  }
  // Cleared after a cancelled or failed print too, so that the next save-as request asks for a
  // name.
  editing.PrintRequested = false;
  // Cancel, so that the editor does not go on to save.
  return ui::cmCancel;
}

// The input line's part of the find record: a length byte and the text.
constexpr size_t FindTextSize = ui::MaxFindStrLen + 1;

// The dialog's record is flat bytes: with 80 characters of text, byte 0 is the length, 1 to 80 the
// text, and 81 and 82 the options, low byte first (0x0102 is stored as 02 01). On cancel rec is
// left unchanged.
uint16_t FindPath(ui::TFindDialogRec* rec) {
  ui::TProgram* app = ui::Application();
  ui::TDesktop* desk = DesktopOrNull();
  if (!app || !desk || !rec) return ui::cmCancel;
  auto dialog = app->ValidView(CreateFindDialog());
  if (!dialog) return ui::cmCancel;
  // Big enough for the dialog's own record and for the option bytes written below, whichever
  // reaches further.
  std::vector<uint8_t> data(std::max(dialog->DataSize(), FindTextSize + 2), 0);
  size_t len = std::min(rec->Find.size(), ui::MaxFindStrLen);
  data[0] = static_cast<uint8_t>(len);
  std::memcpy(data.data() + 1, rec->Find.data(), len);
  data[FindTextSize] = static_cast<uint8_t>(rec->Options & 0xFF);
  data[FindTextSize + 1] = static_cast<uint8_t>(rec->Options >> 8);
  dialog->SetData(data.data());
  uint16_t result = desk->ExecView(dialog.get());
  if (result != ui::cmCancel) {
    dialog->GetData(data.data());
    rec->Find.assign(reinterpret_cast<const char*>(data.data() + 1),
                     std::min<size_t>(data[0], ui::MaxFindStrLen));
    rec->Options = static_cast<uint16_t>(data[FindTextSize] | (data[FindTextSize + 1] << 8));
  }
  return result;
}

}  // namespace

// The kind decides what info is cast to, so a caller must pair them correctly: a std::string for
// the file name kinds, a TFindDialogRec for edFind.
uint16_t AnswerEditorDialog(TEditState& editing, uint16_t kind, void* info) {
  switch (kind) {
    case ui::edOutOfMemory:
      // No box here: whoever started the load reads the flag afterwards and words its own message,
      // as PasteFile does.
      editing.BufferOverflow = true;
      return ui::cmOK;
    case ui::edReadError:
      return ErrorBox("Error reading data.");
    case ui::edWriteError:
      return ErrorBoxWithName("Error writing file ", info, ".");
    case ui::edCreateError:
      return ErrorBoxWithName("Error creating file ", info, ".");
    case ui::edSaveModify:
    case ui::edSaveUntitled:
      // Unsaved text is given up without a question.
      return ui::cmNo;
    case ui::edSaveAs:
      return editing.PrintRequested ? PrintPath(editing) : SavePath(editing, static_cast<std::string*>(info));
    case ui::edFind:
      return FindPath(static_cast<ui::TFindDialogRec*>(info));
    case ui::edSearchFailed:
      return ErrorBox("Search string not found.");
    default:
      // Replacing is never offered.
      return ui::cmCancel;
  }
}

std::function<uint16_t(uint16_t, void*)> EditorDialogFor(TEditState& editing) {
  return [&editing](uint16_t kind, void* info) { return AnswerEditorDialog(editing, kind, info); };
}

void SaveArticle(ui::TEditWindow* window) {
  if (!window) return;
  ui::Message(window, ui::evCommand, ui::cmSaveAs, nullptr);
}

void PrintArticle(TEditState& editing, ui::TEditWindow* window) {
  if (!window) return;
  editing.PrintRequested = true;
  editing.PrintSource = window->Editor;
  SaveArticle(window);
  // Should the editor not have asked, the next save must not print.
  editing.PrintSource = nullptr;
  editing.PrintRequested = false;
}

}  // namespace edit
