#pragma once
#include <cstdint>

#include "ui/core/View.h"

namespace ui {

class TInputLine;

// The button beside an input line that drops down the history list with
// the same id. A click on it, or Down while the input line has the focus,
// opens the list; the entry picked replaces the input line's text. The
// input line's text is recorded in the list on the broadcast
// cmRecordHistory and when the dialog ends with OK, never on Cancel.
class THistory : public TView {
 public:
  // link must be in the same owner and outlive the button.
  THistory(const TRect& bounds, TInputLine* link, uint8_t historyId);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  bool Valid(uint16_t command) override;

  // Records the input line's current text.
  void RecordHistory();
  // Opens the list under the input line and runs it modally.
  void Open();

  TInputLine* Link;
  uint8_t HistoryId;
};

}  // namespace ui
