#include "ui/widgets/FileDialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ui/widgets/Button.h"
#include "ui/widgets/FileList.h"
#include "ui/widgets/History.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ScrollBar.h"

namespace ui {
namespace fs = std::filesystem;
namespace {

constexpr int kNameMax = 255;

// The dialog's text under the list, drawn as PC glyphs over as many rows
// as the view has; text too long for them keeps its end, which is the part
// of a path that tells directories apart.
class TInfoLine : public TView {
 public:
  TInfoLine(const TRect& bounds, const std::string* text) : TView(bounds), text_(text) {}
  void Draw() override {
    uint8_t color = MapColor(wpStaticText);
    size_t width = static_cast<size_t>(std::max(1, Size.x));
    size_t room = width * static_cast<size_t>(std::max(1, Size.y));
    std::string t = *text_;
    if (t.size() > room && room > 3) t = "..." + t.substr(t.size() - (room - 3));
    for (int y = 0; y < Size.y; ++y) {
      TDrawBuffer b;
      b.MoveChar(0, U' ', color, Size.x);
      size_t from = static_cast<size_t>(y) * width;
      if (from < t.size()) b.MoveStr(0, std::string_view(t).substr(from, width), color, Size.x);
      WriteLine(0, y, Size.x, 1, b);
    }
  }

 private:
  const std::string* text_;
};

std::string CurrentDirectory() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  if (ec) return "/";
  return p.string();
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

TFileDialog::TFileDialog(std::string wildCard, std::string title, std::string inputName, uint16_t options,
                         uint8_t historyId)
    : TDialog(TRect(0, 0, 50, 20), std::move(title)), WildCard(std::move(wildCard)) {
  Options |= ofCentered;
  if (WildCard.empty()) WildCard = "*.*";

  FileName = Insert(std::make_unique<TInputLine>(TRect(3, 3, 31, 4), kNameMax));
  Insert(std::make_unique<TLabel>(TRect(2, 2, 3 + CStrLen(inputName) + 1, 3), inputName, FileName));
  Insert(std::make_unique<THistory>(TRect(31, 3, 34, 4), FileName, historyId));

  auto* bar = Insert(std::make_unique<TScrollBar>(TRect(31, 6, 32, 16)));
  FileList = Insert(std::make_unique<TFileList>(TRect(3, 6, 31, 16), bar));
  Insert(std::make_unique<TLabel>(TRect(2, 5, 10, 6), "~F~iles", FileList));
  FileList->OnFocusEntry = [this](const TDirEntry& e) {
    FileName->Data = e.IsDir && e.Name != ".." ? e.Name + "/" : e.Name;
    FileName->SelectAll(FileName->GetState(sfSelected));
    FileName->DrawView();
  };

  hasOK_ = (options & fdOKButton) != 0;
  if (hasOK_) Insert(std::make_unique<TButton>(TRect(35, 3, 46, 5), "O~K~", cmOK, bfDefault));
  Insert(std::make_unique<TButton>(TRect(35, 6, 46, 8), "Cancel", cmCancel, bfNormal));

  infoView_ = Insert(std::make_unique<TInfoLine>(TRect(3, 17, 47, 19), &info_));

  if (!ChangeDir(CurrentDirectory())) directory_ = CurrentDirectory();
  FileName->Select();
}

void TFileDialog::SetInfo(std::string text) {
  info_ = std::move(text);
  if (infoView_) infoView_->DrawView();
}

bool TFileDialog::ChangeDir(const std::string& dir) {
  std::string full = ExpandPath(directory_.empty() ? CurrentDirectory() : directory_, dir);
  std::string error = FileList->ReadDirectory(full, WildCard);
  if (!error.empty()) {
    // The name only: the line is short, and the reason must fit.
    SetInfo("Cannot read " + fs::path(full).filename().string() + ": " + error);
    return false;
  }
  directory_ = full;
  SetInfo(ExpandPath(directory_, WildCard));
  return true;
}

void TFileDialog::SetFileName(std::string_view name) {
  FileName->Data = std::string(name.substr(0, static_cast<size_t>(FileName->MaxLen)));
  FileName->SelectAll(FileName->GetState(sfSelected));
  FileName->DrawView();
}

std::string TFileDialog::GetFileName() const {
  if (!chosen_.empty()) return chosen_;
  return ExpandPath(directory_, Trimmed(FileName->Data));
}

void TFileDialog::EnterFocusedItem() {
  const TDirEntry* e = FileList->FocusedEntry();
  if (!e) return;
  FileName->Data = e->IsDir && e->Name != ".." ? e->Name + "/" : e->Name;
  PutEvent(TEvent::Command(cmOK, this));
}

void TFileDialog::HandleEvent(TEvent& event) {
  // The buttons ask for the typed text to be recorded as they are pressed;
  // this dialog records the expanded name itself once it is accepted.
  if (event.What == evBroadcast && event.Message.Command == cmRecordHistory) {
    ClearEvent(event);
    return;
  }
  TDialog::HandleEvent(event);
  if (event.What == evBroadcast && event.Message.Command == cmDefault && !hasOK_) {
    // Without an OK button Enter still accepts the name.
    PutEvent(TEvent::Command(cmOK, this));
    ClearEvent(event);
  } else if (event.What == evBroadcast && event.Message.Command == cmListItemSelected &&
             event.Message.InfoPtr == FileList) {
    // A double click or Space on an entry: as Enter on it.
    EnterFocusedItem();
    ClearEvent(event);
  }
}

bool TFileDialog::Valid(uint16_t command) {
  if (command != cmOK) return TDialog::Valid(command);
  std::string text(Trimmed(FileName->Data));
  if (text.empty()) return false;
  std::string full = ExpandPath(directory_, text);

  if (HasWildcard(fs::path(full).filename().string())) {
    // A new filter, possibly in another directory.
    std::string pattern = fs::path(full).filename().string();
    std::string dir = fs::path(full).parent_path().string();
    std::string old = WildCard;
    WildCard = pattern;
    if (!ChangeDir(dir)) WildCard = old;
    SetFileName(WildCard);
    return false;
  }
  if (IsDirectory(full)) {
    if (ChangeDir(full)) SetFileName(WildCard);
    return false;
  }
  chosen_ = full;
  // The history keeps the full name, so that a dialog in another directory
  // can offer it too.
  FileName->Data = full;
  if (!TDialog::Valid(command)) {
    chosen_.clear();
    return false;
  }
  return true;
}

}  // namespace ui
