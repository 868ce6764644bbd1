#pragma once
#include <cstdint>
#include <string>

#include "ui/widgets/ListViewer.h"
#include "ui/core/Window.h"

namespace ui {

// The entries of one history list, newest first. Enter, Space or a double
// click picks the focused entry; Esc gives up.
class THistoryViewer : public TListViewer {
 public:
  THistoryViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar, uint8_t historyId);
  std::string GetText(int item, int maxLen) override;
  void HandleEvent(TEvent& event) override;
  uint8_t HistoryId;
};

// The drop-down window a history button opens under its input line; run
// modally, it ends with cmOK when an entry was picked and cmCancel when
// not (Esc, the close mark, a click outside it).
class THistoryWindow : public TWindow {
 public:
  THistoryWindow(const TRect& bounds, uint8_t historyId);
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  // The entry picked (the focused one), empty for an empty list.
  std::string GetSelection();
  THistoryViewer* Viewer = nullptr;
};

}  // namespace ui
