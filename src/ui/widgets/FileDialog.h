#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/widgets/Dialog.h"

namespace ui {

class TFileList;
class TInputLine;

enum : uint16_t {
  fdOKButton = 0x0001,  // an "O~K~" button (the default) beside the Cancel button
};

// Asks for a file name: an input line with its history list, a list of
// the current directory (directories to enter, files matching the
// wildcard), OK and Cancel. Enter on a directory (in the list or typed)
// enters it; a typed wildcard such as "*.txt" becomes the filter; Enter on
// a file, or on a typed name, ends the dialog with cmOK. GetFileName then
// gives the name as a full path, relative names being taken from the
// directory the dialog shows. The dialog never changes the program's
// current directory; it starts in it.
class TFileDialog : public TDialog {
 public:
  TFileDialog(std::string wildCard, std::string title, std::string inputName, uint16_t options,
              uint8_t historyId);

  void HandleEvent(TEvent& event) override;
  bool Valid(uint16_t command) override;

  // The text of the input line, as a program puts its file name in.
  void SetFileName(std::string_view name);
  // The chosen name expanded to a full path (after cmOK), or what the
  // input line holds, expanded.
  std::string GetFileName() const;

  // Shows dir; false, with the reason shown in the dialog, when it cannot
  // be read (the directory shown stays as it was).
  bool ChangeDir(const std::string& dir);
  const std::string& Directory() const { return directory_; }
  // The line under the list: the directory and wildcard, or the last error.
  const std::string& InfoText() const { return info_; }

  std::string WildCard;
  TInputLine* FileName = nullptr;
  TFileList* FileList = nullptr;

 private:
  void SetInfo(std::string text);
  void EnterFocusedItem();
  std::string directory_;
  std::string info_;
  std::string chosen_;
  TView* infoView_ = nullptr;
  bool hasOK_ = false;
};

}  // namespace ui
