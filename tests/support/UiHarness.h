#pragma once
#include <memory>
#include <string>

#include "ui/Program.h"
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

  ui::TMemoryDriver Driver;
  std::unique_ptr<ui::TProgram> App;
};

}  // namespace testing_support
