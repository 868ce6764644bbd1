#include "config/WaitBox.h"

#include <memory>

#include "config/Commands.h"
#include "ui/core/Desktop.h"
#include "ui/widgets/Dialog.h"
#include "ui/core/Program.h"
#include "ui/widgets/StaticText.h"
#include "ui/core/StatusLine.h"

namespace config {

ui::TDialog* WaitBox = nullptr;

namespace {

// The box forgets itself when it goes, however it goes (with the desktop
// at shut-down, or when a halt takes the screen down).
class TWaitBox : public ui::TDialog {
 public:
  using TDialog::TDialog;
  ~TWaitBox() override {
    if (WaitBox == this) WaitBox = nullptr;
  }
};

}  // namespace

void ShowWaitBox(std::string_view message) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!app || !app->Desktop) return;
  // At most one box is up: one left open by its caller would otherwise
  // stay on the screen for good.
  CloseWaitBox();
  auto box = app->ValidView(std::make_unique<TWaitBox>(ui::TRect(15, 7, 65, 14), "Ravlok"));
  if (!box) return;
  box->Flags &= static_cast<uint8_t>(~ui::wfClose);
  box->HelpCtx = hcWaitBox;
  // One line of at most 40 visible columns.
  box->Insert(std::make_unique<ui::TStaticText>(ui::TRect(5, 3, 45, 4), std::string(message.substr(0, 255))));
  WaitBox = app->Desktop->Insert(std::move(box));
  // The caller works without returning to the event loop, so the box and
  // its status line are shown now.
  if (auto* status = dynamic_cast<ui::TStatusLine*>(app->StatusLine)) status->Update();
  app->UpdateScreen();
}

void CloseWaitBox() {
  if (!WaitBox) return;
  ui::TDialog* box = WaitBox;
  WaitBox = nullptr;
  if (box->Owner) box->Owner->Destroy(box);
  ui::TProgram* app = ui::TProgram::Application;
  if (app) {
    if (auto* status = dynamic_cast<ui::TStatusLine*>(app->StatusLine)) status->Update();
    app->UpdateScreen();
  }
}

}  // namespace config
