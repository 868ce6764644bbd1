#include "config/WaitBox.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <typeinfo>
#include <vector>

#include "config/Commands.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/core/StatusLine.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/StaticText.h"

namespace config {

namespace {

class TWaitBox final : public ui::TDialog {
 public:
  using TDialog::TDialog;
  void Draw() override {
    TDialog::Draw();
    if (!HasCount) return;
    char Text[16];
    std::snprintf(Text, sizeof Text, "%5ld", Count);
    WriteStr(36, 3, Text, 1);
  }

  bool HasCount = false;
  long Count = 0;
  std::chrono::steady_clock::time_point Painted;
};

constexpr auto CountPaintInterval = std::chrono::milliseconds(100);

TWaitBox* FindWaitBox() {
  ui::TProgram* app = ui::TProgram::Application;
  if (!app || !app->Desktop) return nullptr;
  // From the front: the box is nearly always the last view put up, and a
  // count is shown for every line of a long list. The type is compared,
  // not cast to: the class has no heirs, and a cast looked up for every
  // line cost more than the count's drawing.
  const std::vector<ui::TView*>& views = app->Desktop->Children();
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if (*it && typeid(**it) == typeid(TWaitBox)) return static_cast<TWaitBox*>(*it);
  return nullptr;
}

}  // namespace

ui::TDialog* ShownWaitBox() { return FindWaitBox(); }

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
  app->Desktop->Insert(std::move(box));
  // The caller works without returning to the event loop, so the box and
  // its status line are shown now.
  if (auto* status = dynamic_cast<ui::TStatusLine*>(app->StatusLine)) status->Update();
  app->UpdateScreen();
}

void ShowWaitCount(long Count) {
  TWaitBox* Box = FindWaitBox();
  if (!Box) return;
  const bool First = !Box->HasCount;
  Box->HasCount = true;
  if (Box->Count == Count && !First) return;
  Box->Count = Count;
  Box->DrawView();
  // The clock is read for every 64th count only: a list of thousands
  // counts each line, and a wait for the server between lines paints the
  // box anyway.
  if (!First && (Count & 63) != 0) return;
  const auto Now = std::chrono::steady_clock::now();
  if (!First && Now - Box->Painted < CountPaintInterval) return;
  Box->Painted = Now;
  if (ui::TProgram* App = ui::TProgram::Application) App->UpdateScreen();
}

void CloseWaitBox() {
  TWaitBox* box = FindWaitBox();
  if (!box) return;
  box->Owner->Destroy(box);
  ui::TProgram* app = ui::TProgram::Application;
  if (app) {
    if (auto* status = dynamic_cast<ui::TStatusLine*>(app->StatusLine)) status->Update();
    app->UpdateScreen();
  }
}

}  // namespace config
