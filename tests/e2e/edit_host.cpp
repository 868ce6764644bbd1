// A small program around one editing window, for driving the editor in a
// real terminal: typing, selecting, the clipboard and the Find dialog,
// with the program's own editor dialog hook. Alt-X quits with 0.
#include <cstdio>
#include <memory>
#include <string>

#include "edit/EditorDialogs.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/core/Menus.h"
#include "ui/core/Program.h"
#include "ui/core/StatusLine.h"
#include "ui/drivers/NcursesDriver.h"
#include "ui/editor/EditWindow.h"
#include "ui/editor/EditorReserve.h"

namespace {

using namespace ui;

// A base, so that the share and the editing state its question hook
// answers through outlive the windows the program destroys.
struct TEditorsOfHost {
  TEditorShare Editors;
  edit::TEditState Editing;
};

class TEditHost : private TEditorsOfHost, public TProgram {
 public:
  explicit TEditHost(TScreenDriver& driver) : TProgram(driver) {
    InitScreenViews();
    Editors.Dialog = edit::EditorDialogFor(Editing);
    auto clip =
        ValidView(std::make_unique<TEditWindow>(Editors, TRect(5, 5, 75, 20), "", 3, "ClipBoard", true));
    if (clip) {
      clip->Hide();
      TEditWindow* clipWindow = Desktop->Insert(std::move(clip));
      Editors.Clipboard = clipWindow->Editor;
      clipWindow->Editor->CanUndo = false;
    }
    TRect r = Desktop->GetExtent();
    Desktop->Insert(std::make_unique<TEditWindow>(Editors, r, "", 1, "Edit", false));
  }

  std::unique_ptr<TView> InitMenuBar(TRect bounds) override {
    // The end row is exclusive, so a bar that starts at row 0 ends at row 1 and is one line high.
    bounds.b.y = bounds.a.y + 1;
    return std::make_unique<TMenuBar>(
        bounds,
        std::vector<TMenuItem>{
            SubMenu("~F~ile", hcNoContext, {MenuItem("E~x~it", cmQuit, kbAltX, hcNoContext, "Alt-X")}),
            SubMenu("~E~dit", hcNoContext,
                    {
                        MenuItem("Cu~t~", cmCut, kbShiftDel, hcNoContext, "Shift-Del"),
                        MenuItem("~C~opy", cmCopy, kbCtrlIns, hcNoContext, "Ctrl-Ins"),
                        MenuItem("~P~aste", cmPaste, kbShiftIns, hcNoContext, "Shift-Ins"),
                        MenuLine(),
                        MenuItem("S~e~arch...", cmFind, kbNoKey, hcNoContext),
                        MenuItem("Search ~A~gain", cmSearchAgain, kbF5, hcNoContext, "F5"),
                    }),
        });
  }

  std::unique_ptr<TView> InitStatusLine(TRect bounds) override {
    // Keeps the last row: an end of 25 gives a start of 24.
    bounds.a.y = bounds.b.y - 1;
    return std::make_unique<TStatusLine>(
        bounds, std::vector<TStatusDef>{{0,
                                         0xFFFF,
                                         {{"~Alt-X~ Exit", kbAltX, cmQuit},
                                          {"~F10~ Menu", kbF10, cmMenu},
                                          {"~F5~ Search again", kbF5, cmSearchAgain}}}});
  }
};

}  // namespace

// The host is built on a reference to the driver, so it lives in an inner block and is destroyed
// before the driver is reset. If the driver cannot be opened, the message goes to stderr and the
// exit code is 1.
int main() {
  TEditorReserve::Shared();
  std::string error;
  auto driver = TNcursesDriver::Open(error);
  if (!driver) {
    std::fprintf(stderr, "edit_host: %s\n", error.c_str());
    return 1;
  }
  {
    TEditHost host(*driver);
    host.Run();
  }
  driver.reset();
  return 0;
}
