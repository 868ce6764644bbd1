#pragma once
#include "ui/core/TextCells.h"

namespace testing_support {

// Sets how text is read (UTF-8 or PC bytes) for one test and puts the
// earlier setting back, also when the test fails.
class TTextModeGuard {
 public:
  explicit TTextModeGuard(bool utf8) : saved_(ui::Utf8Text) { ui::Utf8Text = utf8; }
  ~TTextModeGuard() { ui::Utf8Text = saved_; }
  TTextModeGuard(const TTextModeGuard&) = delete;
  TTextModeGuard& operator=(const TTextModeGuard&) = delete;

 private:
  bool saved_;
};

}  // namespace testing_support
