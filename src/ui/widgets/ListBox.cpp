/*
 * Supplies lines to the list viewer from one of two stores, a vector of strings or a collection.
 * Each NewList empties the other store, then resets the position and range, and GetText asks the
 * collection first.
 */
#include "ui/widgets/ListBox.h"

#include "ui/collection/Collection.h"

namespace ui {

TListBox::TListBox(const TRect& bounds, int numCols, TScrollBar* scrollBar)
    : TListViewer(bounds, numCols, nullptr, scrollBar) {
  SetRange(0);
}

// Defined here, where TCollection is complete, because the header only declares it and the
// unique_ptr must be able to delete it.
TListBox::~TListBox() = default;

std::string TListBox::GetText(int item, int maxLen) {
  std::string s;
  if (list_) {
    if (item >= 0 && item < list_->Count()) s = list_->ItemText(item);
  } else if (item >= 0 && item < static_cast<int>(items_.size())) {
    s = items_[static_cast<size_t>(item)];
  }
  if (maxLen >= 0 && static_cast<int>(s.size()) > maxLen) s.resize(static_cast<size_t>(maxLen));
  return s;
}

void TListBox::NewList(std::vector<std::string> items) {
  list_.reset();
  items_ = std::move(items);
  Focused = 0;
  TopItem = 0;
  SetRange(static_cast<int>(items_.size()));
  if (Range > 0) FocusItem(0);
  DrawView();
}

void TListBox::NewList(std::unique_ptr<TCollection> list) {
  items_.clear();
  // This destroys the previous collection, so a pointer obtained from List earlier is no longer
  // valid.
  list_ = std::move(list);
  Focused = 0;
  TopItem = 0;
  SetRange(list_ ? list_->Count() : 0);
  if (Range > 0) FocusItem(0);
  DrawView();
}

}  // namespace ui
