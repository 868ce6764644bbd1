/*
 * Drives the whole application on an in-memory screen, with sys::Halt throwing instead of ending
 * the process. The halt handler is set before the application exists and taken away after it is
 * destroyed, so it covers start-up and shut-down.
 */
#include "support/AppHarness.h"

#include "config/NewsParams.h"
#include "support/ParamsSupport.h"
#include "sys/Halt.h"

namespace testing_support {

TAppHarness::TAppHarness(int cols, int rows) : Driver(cols, rows) {
  sys::SetHaltHandler([](int code, std::string_view message) { throw THalted(code, std::string(message)); });
}

TAppHarness::~TAppHarness() {
  try {
    Stop();
  } catch (...) {
    // A test that failed half-way must still leave the next one a clean start.
  }
  sys::SetHaltHandler(nullptr);
}

void TAppHarness::Start() {
  App = std::make_unique<app::TNewsApp>(Driver, Options);
  App->ProcessPending();
}

void TAppHarness::Stop() { App.reset(); }

void TAppHarness::Run() { App->ProcessPending(); }

void TAppHarness::RunSteps(std::vector<std::function<void()>> steps) {
  auto queue = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
  Driver.SetStarvedHandler([this, queue] {
    if (queue->empty()) return false;
    App->UpdateScreen();
    auto step = queue->front();
    // Taken off before it runs, because a step can make the program wait again and so call this
    // handler from within.
    queue->pop_front();
    step();
    return true;
  });
  Run();
  // Run can return with steps left when the program did not wait for input that often. Each gets a
  // Run of its own, so that the keys it queues are handled before the next step.
  while (!queue->empty()) {
    auto step = queue->front();
    queue->pop_front();
    step();
    Run();
  }
  Driver.SetStarvedHandler(nullptr);
}

void TAppHarness::WriteCompleteParams(const std::string& newsServer, uint16_t startupOptions) {
  config::TNewsParams p = FilledParams();
  p.NewsServer.Set(newsServer);
  p.StartupOptions.Set(startupOptions);
  WriteTestFile(Dir.File("RAVLOK.PRM"), ParamBytes(p));
}

}  // namespace testing_support
