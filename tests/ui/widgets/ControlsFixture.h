#pragma once
#include <memory>
#include <string>
#include <vector>

#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/widgets/Dialog.h"

namespace controls_test {

// A dialog that records the program's own commands and the broadcasts its
// controls send it.
class TRecDialog : public ui::TDialog {
 public:
  TRecDialog(const ui::TRect& r, std::string title) : TDialog(r, std::move(title)) {}
  void HandleEvent(ui::TEvent& e) override {
    if (e.What == ui::evCommand && e.Message.Command >= 100) {
      Commands.push_back(e.Message.Command);
      ClearEvent(e);
      return;
    }
    if (e.What == ui::evBroadcast && e.Message.Command == ui::cmListItemSelected) {
      Selected.push_back(e.Message.InfoPtr);
      ClearEvent(e);
      return;
    }
    TDialog::HandleEvent(e);
  }
  std::vector<uint16_t> Commands;
  std::vector<void*> Selected;
};

// The screen position of a point local to view.
inline ui::TPoint At(const ui::TView* view, int x, int y) { return view->MakeGlobal({x, y}); }

}  // namespace controls_test
