#pragma once
#include "ui/widgets/Cluster.h"

namespace ui {

// Items of which exactly one is chosen; moving the cursor chooses.
// Value (and the record's word) is the index of the chosen item.
class TRadioButtons : public TCluster {
 public:
  TRadioButtons(const TRect& bounds, std::vector<std::string> items) : TCluster(bounds, std::move(items)) {}

  void Draw() override { DrawBox(" ( ) ", U'\u2022'); }
  bool Mark(int item) override { return static_cast<uint32_t>(item) == Value; }
  void Press(int item) override { Value = static_cast<uint32_t>(item); }
  void MovedTo(int item) override { Value = static_cast<uint32_t>(item); }
  void SetData(const void* rec) override {
    TCluster::SetData(rec);
    if (static_cast<int>(Value) < Count()) Sel = static_cast<int>(Value);
  }
};

}  // namespace ui
