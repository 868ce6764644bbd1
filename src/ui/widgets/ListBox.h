#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/ListViewer.h"

namespace ui {

class TCollection;

// A list viewer over a list it owns: either plain strings or a collection
// whose ItemText gives each line. A derived box may instead override
// GetText and call SetRange itself over a list kept elsewhere.
//
// It takes no room in a dialog's data record.
class TListBox : public TListViewer {
 public:
  TListBox(const TRect& bounds, int numCols, TScrollBar* scrollBar);
  ~TListBox() override;

  std::string GetText(int item, int maxLen) override;

  // Replaces the list (the old one is destroyed); the focus goes to the
  // first item.
  void NewList(std::vector<std::string> items);
  // Null leaves the box empty.
  void NewList(std::unique_ptr<TCollection> list);

  // The collection shown, or null.
  TCollection* List() const { return list_.get(); }
  // The strings shown (empty while a collection is shown).
  std::vector<std::string>& Items() { return items_; }

 private:
  std::vector<std::string> items_;
  std::unique_ptr<TCollection> list_;
};

}  // namespace ui
