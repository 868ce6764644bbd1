#include "config/SetupDialogs.h"

#include <cassert>
#include <string>
#include <vector>

#include "config/Commands.h"
#include "config/ServerAddress.h"
#include "config/SetupDefaults.h"
#include "config/StoredState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBoxes.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/RadioButtons.h"
#include "ui/widgets/StaticText.h"

namespace config {

namespace {

// The tone of a refused Session Setup.
constexpr int RefusedToneHz = 500;
constexpr int RefusedToneMs = 500;

// Null when there is no program object or it has no desktop; the dialogs then report cancel and
// change nothing.
ui::TDesktop* DesktopOrNull() {
  ui::TProgram* app = ui::TProgram::Application;
  return app ? app->Desktop : nullptr;
}

// An input line with its label to the left; the line comes first so that
// the record takes its bytes in that order.
void AddField(ui::TDialog& d, const ui::TRect& line, int maxLen, const ui::TRect& label, const char* text) {
  // maxLen must equal the N of the matching TParamString, or the fields after it would shift
  // within the block.
  auto* input = d.Insert(std::make_unique<ui::TInputLine>(line, maxLen));
  d.Insert(std::make_unique<ui::TLabel>(label, text, input));
}

void AddOkCancel(ui::TDialog& d, int okX, int cancelX, int y) {
  d.Insert(
      std::make_unique<ui::TButton>(ui::TRect(okX, y, okX + 10, y + 2), "~O~k", ui::cmOK, ui::bfDefault));
  d.Insert(std::make_unique<ui::TButton>(ui::TRect(cancelX, y, cancelX + 10, y + 2), "~C~ancel", ui::cmCancel,
                                         ui::bfNormal));
}

void SaveOrReport(TStoredState& stored) {
  TStoreStatus status = SaveParams(stored);
  if (!status.Ok()) ui::MessageBox(status.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace

std::unique_ptr<ui::TDialog> MakeSessionSetupDialog() {
  using ui::TRect;
  auto d = std::make_unique<ui::TDialog>(TRect(3, 1, 75, 22), "Session Setup");
  d->Insert(std::make_unique<ui::TStaticText>(TRect(27, 4, 45, 5), "User Information"));
  AddField(*d, TRect(18, 6, 69, 7), 40, TRect(3, 6, 16, 7), "   Your Name");
  AddField(*d, TRect(18, 8, 69, 9), 40, TRect(3, 8, 16, 9), "Organization");
  AddField(*d, TRect(18, 10, 69, 11), 64, TRect(3, 10, 16, 11), "EMail UserID");
  AddField(*d, TRect(18, 12, 69, 13), 64, TRect(3, 12, 16, 13), "  EMail Host");
  AddField(*d, TRect(18, 14, 23, 15), 3, TRect(3, 14, 16, 15), "   Time Zone");
  d->Insert(std::make_unique<ui::TStaticText>(TRect(3, 16, 65, 17),
                                              "* Please Note: All values on this screen are required."));
  AddOkCancel(*d, 22, 42, 18);
  // Inserted last although it sits at the top, so it has the focus first;
  // its record field comes last too, after TimeZone.
  AddField(*d, TRect(3, 2, 69, 3), 64, TRect(2, 1, 16, 2), "News Server");
  // The fields add up to 41 + 41 + 65 + 65 + 4 + 65 = 281 bytes, each text taking a length byte
  // besides its characters. A larger total would make GetData write past NewsServer into
  // ListStyle.
  assert(d->DataSize() == SessionBlockSize);
  return d;
}

std::unique_ptr<ui::TDialog> MakePreferencesDialog() {
  using ui::TRect;
  using TItems = std::vector<std::string>;
  auto d = std::make_unique<ui::TDialog>(TRect(9, 4, 69, 21), "Ravlok Preferences");
  d->Insert(std::make_unique<ui::TStaticText>(TRect(3, 4, 16, 5), "Article List"));
  d->Insert(std::make_unique<ui::TRadioButtons>(TRect(5, 5, 32, 7),
                                                TItems{"Show ~S~ubject Only", "Show ~N~ame and Subject"}));
  // A third row, and room for its longer text, for the order by References.
  d->Insert(std::make_unique<ui::TRadioButtons>(
      TRect(36, 5, 59, 8), TItems{"Sort by ~N~umber", "Sort by ~T~hread", "Sort by ~R~eferences"}));
  auto* lines = d->Insert(
      std::make_unique<ui::TRadioButtons>(TRect(5, 9, 32, 11), TItems{"~2~5 lines", "~4~3/50 lines"}));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 8, 16, 9), "Screen Mode", lines));
  AddField(*d, TRect(26, 12, 33, 13), 5, TRect(3, 12, 24, 13), "Max Articles to List");
  AddOkCancel(*d, 15, 35, 14);
  // Inserted last although it sits at the top, so it has the focus first.
  d->Insert(std::make_unique<ui::TCheckBoxes>(TRect(3, 2, 36, 3), TItems{"Connect Session at Startup"}));
  // Four 2-byte words and the 6-byte MaxArticles make 14 bytes. Equal sizes do not prove the
  // order: two swapped radio groups would pass here and still fill each other's fields.
  assert(d->DataSize() == PreferencesBlockSize);
  return d;
}

uint16_t SessionSetup(TStoredState& stored, const TSetupHooks& hooks) {
  ui::TDesktop* desk = DesktopOrNull();
  if (!desk) return ui::cmCancel;
  std::unique_ptr<ui::TDialog> d = MakeSessionSetupDialog();
  // Empty fields offer what the environment suggests; the stored Params
  // change only when the dialog is accepted.
  TNewsParams shown = stored.Params;
  if (hooks.Defaults) ApplySetupDefaults(shown, *hooks.Defaults);
  d->SetData(shown.SessionBlock());
  for (;;) {
    if (desk->ExecView(d.get()) != ui::cmOK) return ui::cmCancel;
    d->GetData(stored.Params.SessionBlock());
    stored.SetupComplete = IsSetupComplete(stored.Params);
    if (stored.SetupComplete && ParseServerAddress(stored.Params.NewsServer.Text())) break;
    ui::TProgram::Application->Tone(RefusedToneHz, RefusedToneMs);
  }
  KeepServerForThisRun(stored);
  SaveOrReport(stored);
  if (!(hooks.IsConnected && hooks.IsConnected())) ui::TView::EnableCommands(ConnectCommands);
  return ui::cmOK;
}

uint16_t Preferences(TStoredState& stored, const TSetupHooks& hooks) {
  ui::TDesktop* desk = DesktopOrNull();
  if (!desk) return ui::cmCancel;
  const uint16_t oldScreenLines = stored.Params.ScreenLines.Get();
  std::unique_ptr<ui::TDialog> d = MakePreferencesDialog();
  d->SetData(stored.Params.PreferencesBlock());
  const uint16_t oldSortOrder = stored.Params.SortOrder.Get();
  const uint16_t oldListStyle = stored.Params.ListStyle.Get();
  if (desk->ExecView(d.get()) != ui::cmOK) return ui::cmCancel;
  d->GetData(stored.Params.PreferencesBlock());
  SaveOrReport(stored);
  if (stored.Params.ScreenLines.Get() != oldScreenLines && hooks.ToggleScreenMode) hooks.ToggleScreenMode();
  if (hooks.ArticleListOpen && hooks.ArticleListOpen()) {
    if (stored.Params.SortOrder.Get() != oldSortOrder) {
      if (hooks.ResortArticles) hooks.ResortArticles(ResortCapacity);
    } else if (stored.Params.ListStyle.Get() != oldListStyle) {
      if (hooks.RedrawArticleList) hooks.RedrawArticleList();
    }
  }
  return ui::cmOK;
}

}  // namespace config
