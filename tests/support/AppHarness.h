#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/NewsApp.h"
#include "config/StoredState.h"
#include "news/SessionState.h"
#include "support/TempDir.h"
#include "ui/drivers/MemoryDriver.h"

namespace testing_support {

// What sys::Halt throws in tests instead of ending the test program.
struct THalted : std::runtime_error {
  THalted(int code, std::string message)
      : std::runtime_error(message), Code(code), Message(std::move(message)) {}
  int Code;
  std::string Message;
};

// The whole reader on the in-memory screen, in a temporary directory of its
// own. Files (RAVLOK.PRM ...) may be written into Dir before Start().
struct TAppHarness {
  explicit TAppHarness(int cols = 80, int rows = 25);
  ~TAppHarness();

  // Constructs the application (its start-up sequence runs); queue the keys
  // that start-up dialogs need before calling it.
  void Start();
  // Destroys the application (its shut-down sequence runs).
  void Stop();
  // Handles everything queued, then paints.
  void Run();
  // Runs with a script for modal loops: each time the program waits for
  // input that is not queued, the screen is painted and the next step runs
  // (it checks the screen and queues keys). Steps left when the queue is
  // done run at the end.
  void RunSteps(std::vector<std::function<void()>> steps);
  std::string Row(int y) const { return Driver.RowText(y); }
  std::string StatusRow() const { return Driver.RowText(Driver.Size().y - 1); }
  bool Shows(const std::string& text) const { return Driver.Shows(text); }
  // Writes a RAVLOK.PRM with all six required fields filled.
  void WriteCompleteParams(const std::string& newsServer = "127.0.0.1", uint16_t startupOptions = 0);

  // The run's state: the application's, alive from Start() to Stop().
  news::TNewsState& State() const { return App->State(); }
  config::TStoredState& Stored() const { return App->Stored(); }

  TTempDir Dir;
  // What the command line and the directory lock would hand the program;
  // set before Start().
  app::TRunStart Options;
  ui::TMemoryDriver Driver;
  std::unique_ptr<app::TNewsApp> App;
};

}  // namespace testing_support
