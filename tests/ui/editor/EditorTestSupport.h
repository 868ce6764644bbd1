/*
 * Replaces the global dialog hook for the lifetime of one object, logging each request and passing
 * it to a replaceable answer function. The constructor saves the editor globals and the destructor
 * restores them, so nested hooks must end in reverse order.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/editor/Editor.h"

namespace testing_support {

// Records every question editors put to the dialog hook and answers from a
// script; puts the program-wide editor state back afterwards.
class TEditorHook {
 public:
  using TAnswer = std::function<uint16_t(uint16_t kind, void* info)>;

  // The globals are only saved, not reset, so a test starts with their current values. Without an
  // answer function every request gets cmCancel.
  explicit TEditorHook(TAnswer answer = nullptr)
      : savedDialog_(ui::EditorDialog),
        savedClipboard_(ui::Clipboard),
        savedFlags_(ui::EditorFlags),
        savedFind_(ui::FindStr),
        savedReplace_(ui::ReplaceStr),
        answer_(std::move(answer)) {
    ui::EditorDialog = [this](uint16_t kind, void* info) -> uint16_t {
      Kinds.push_back(kind);
      return answer_ ? answer_(kind, info) : static_cast<uint16_t>(ui::cmCancel);
    };
  }
  ~TEditorHook() {
    ui::EditorDialog = savedDialog_;
    ui::Clipboard = savedClipboard_;
    ui::EditorFlags = savedFlags_;
    ui::FindStr = savedFind_;
    ui::ReplaceStr = savedReplace_;
  }
  // The installed lambda holds this object's address, so a copy would not receive its requests.
  TEditorHook(const TEditorHook&) = delete;
  TEditorHook& operator=(const TEditorHook&) = delete;

  void Answer(TAnswer answer) { answer_ = std::move(answer); }
  int Count(uint16_t kind) const {
    int n = 0;
    for (auto k : Kinds) n += k == kind;
    return n;
  }

  std::vector<uint16_t> Kinds;

 private:
  ui::TEditorDialog savedDialog_;
  ui::TEditor* savedClipboard_;
  uint16_t savedFlags_;
  std::string savedFind_;
  std::string savedReplace_;
  TAnswer answer_;
};

}  // namespace testing_support
