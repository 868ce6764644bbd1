#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/drivers/MemoryDriver.h"

namespace testing_support {

// Boxes and dialogs answered in turn: each time the program waits for input
// that is not queued, the next step checks that the screen shows its text,
// then types. Setting a new script while the last one has steps left fails
// the test, and so does a script left unfinished.
class TScreenScript {
 public:
  struct TStep {
    std::string Expect;
    std::string Text;
    std::vector<uint16_t> Keys = {};
  };
  explicit TScreenScript(ui::TMemoryDriver& Driver) : Driver(Driver) {}
  ~TScreenScript() {
    EXPECT_EQ(Next, Steps.size()) << "every step was taken";
    Driver.SetStarvedHandler(nullptr);
  }
  TScreenScript(const TScreenScript&) = delete;
  TScreenScript& operator=(const TScreenScript&) = delete;

  void Set(std::vector<TStep> NewSteps) {
    EXPECT_EQ(Next, Steps.size()) << "every step of the last script was taken";
    Steps = std::move(NewSteps);
    Next = 0;
    Driver.SetStarvedHandler([this] {
      if (Next >= Steps.size()) return false;
      const TStep& S = Steps[Next++];
      Screens.push_back(Driver.ScreenText());
      EXPECT_TRUE(Driver.Shows(S.Expect)) << "waits for \"" << S.Expect << "\"; screen:\n" << Screens.back();
      Driver.PushText(S.Text);
      for (uint16_t K : S.Keys) Driver.PushKey(K);
      return true;
    });
  }
  // Every step was taken.
  bool Done() const { return Next == Steps.size(); }
  // The screen at each step.
  std::vector<std::string> Screens;

 private:
  ui::TMemoryDriver& Driver;
  std::vector<TStep> Steps;
  size_t Next = 0;
};

}  // namespace testing_support
