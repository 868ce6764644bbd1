#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/editor/Editor.h"

namespace testing_support {

// A test's editors' share whose hook records every question the editors
// put to it and answers from a script. Declare it before the editors and
// the harness that hold them: it must outlive them.
class TEditorHook {
 public:
  using TAnswer = std::function<uint16_t(uint16_t kind, void* info)>;

  explicit TEditorHook(TAnswer answer = nullptr) : answer_(std::move(answer)) {
    Share.Dialog = [this](uint16_t kind, void* info) -> uint16_t {
      Kinds.push_back(kind);
      return answer_ ? answer_(kind, info) : static_cast<uint16_t>(ui::cmCancel);
    };
  }
  TEditorHook(const TEditorHook&) = delete;
  TEditorHook& operator=(const TEditorHook&) = delete;

  void Answer(TAnswer answer) { answer_ = std::move(answer); }
  int Count(uint16_t kind) const {
    int n = 0;
    for (auto k : Kinds) n += k == kind;
    return n;
  }

  ui::TEditorShare Share;
  std::vector<uint16_t> Kinds;

 private:
  TAnswer answer_;
};

}  // namespace testing_support
