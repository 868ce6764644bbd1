#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/widgets/DirListing.h"
#include "ui/widgets/ListBox.h"

namespace ui {

// The file dialog's list of one directory: ".." and the directories
// (shown with a trailing '/') first, then the files the wildcard lets
// through. Names are shown as their PC glyphs, whatever bytes they hold.
class TFileList : public TListBox {
 public:
  TFileList(const TRect& bounds, TScrollBar* scrollBar);

  std::string GetText(int item, int maxLen) override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t aState, bool enable) override;

  // Reads dir. On failure the list is left as it was and the reason is
  // returned; on success the result is empty.
  std::string ReadDirectory(const std::string& dir, std::string_view wildcard);

  const std::vector<TDirEntry>& Entries() const { return entries_; }
  // The focused entry, or null for an empty list.
  const TDirEntry* FocusedEntry() const;

  // Called when the focus moves to another entry, and when the list takes
  // the focus, so that the dialog can show the entry's name.
  std::function<void(const TDirEntry&)> OnFocusEntry;

 private:
  void NotifyFocus();
  std::vector<TDirEntry> entries_;
};

}  // namespace ui
