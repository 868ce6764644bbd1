/*
 * Keeps the entries ListDirectory returns for one directory and shows them through the list box it
 * extends. ReadDirectory replaces the entries and goes back to the first one, and GetText builds
 * each line from them. When the focus moves or the list gains it, the focused entry goes to
 * OnFocusEntry, if that is set.
 */
#include "ui/widgets/FileList.h"

namespace ui {

TFileList::TFileList(const TRect& bounds, TScrollBar* scrollBar) : TListBox(bounds, 1, scrollBar) {}

std::string TFileList::GetText(int item, int maxLen) {
  if (item < 0 || item >= static_cast<int>(entries_.size())) return {};
  const TDirEntry& e = entries_[static_cast<size_t>(item)];
  std::string s = e.Name;
  if (e.IsDir && s != "..") s += '/';
  // The slash is added before the cut, so with a maxLen of 3 the directory "src" shows without it.
  if (maxLen >= 0 && static_cast<int>(s.size()) > maxLen) s.resize(static_cast<size_t>(maxLen));
  return s;
}

std::string TFileList::ReadDirectory(const std::string& dir, std::string_view wildcard) {
  TDirListing l = ListDirectory(dir, wildcard);
  if (!l.Ok()) return l.Error;
  entries_ = std::move(l.Entries);
  TopItem = 0;
  Focused = 0;
  SetRange(static_cast<int>(entries_.size()));
  if (Range > 0) FocusItem(0);
  DrawView();
  return {};
}

const TDirEntry* TFileList::FocusedEntry() const {
  if (Focused < 0 || Focused >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(Focused)];
}

void TFileList::NotifyFocus() {
  if (const TDirEntry* e = FocusedEntry(); e && OnFocusEntry) OnFocusEntry(*e);
}

void TFileList::HandleEvent(TEvent& event) {
  // The base handler moves the focus, so the old position is kept to tell whether it did.
  int before = Focused;
  TListBox::HandleEvent(event);
  if (Focused != before) NotifyFocus();
}

void TFileList::SetState(uint16_t aState, bool enable) {
  TListBox::SetState(aState, enable);
  if (aState == sfFocused && enable) NotifyFocus();
}

}  // namespace ui
