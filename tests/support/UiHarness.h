#pragma once
#include <memory>
#include <string>

#include "ui/core/Glyphs.h"
#include "ui/core/Program.h"
#include "ui/drivers/MemoryDriver.h"

namespace testing_support {

// A bare framework application on the in-memory screen: keys in, screen
// text out. Derive from ui::TProgram and pass it in for custom menus.
struct TUiHarness {
  explicit TUiHarness(int cols = 80, int rows = 25) : Driver(cols, rows) {
    App = std::make_unique<ui::TProgram>(Driver);
    App->InitScreenViews();
    App->ProcessPending();
  }
  ~TUiHarness() { App.reset(); }

  // Handles everything queued, then paints.
  void Run() { App->ProcessPending(); }
  std::string Row(int y) const { return Driver.RowText(y); }
  bool Shows(const std::string& text) const { return Driver.Shows(text); }
  // The text of n cells of row y from column x, as UTF-8.
  std::string Cells(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += ui::Utf8Of(Driver.CellAt(x + i, y).Ch);
    return s;
  }

  ui::TMemoryDriver Driver;
  std::unique_ptr<ui::TProgram> App;
};

}  // namespace testing_support
