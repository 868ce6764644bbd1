#pragma once
#include "ui/widgets/Cluster.h"

namespace ui {

// Items each on or off. Value (and the record's word) has bit i set when
// box i is checked.
class TCheckBoxes : public TCluster {
 public:
  TCheckBoxes(const TRect& bounds, std::vector<std::string> items) : TCluster(bounds, std::move(items)) {}

  void Draw() override { DrawBox(" [ ] ", U'X'); }
  bool Mark(int item) override { return item < 32 && ((Value >> item) & 1u) != 0; }
  void Press(int item) override {
    if (item < 32) Value ^= 1u << item;
  }
};

}  // namespace ui
