/*
 * Builds the search dialog and hands it over without running it. The order of insertion fixes the
 * record that the find request in EditorDialogs.cpp packs and unpacks by offset: length byte,
 * text, then the option word. Inserting another data-holding view before the check boxes would
 * shift those offsets.
 */
#include <memory>
#include <string>
#include <vector>

#include "edit/EditorDialogs.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBoxes.h"
#include "ui/widgets/Dialog.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/History.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"

namespace edit {

namespace {
constexpr uint8_t FindHistoryId = 10;
}

std::unique_ptr<ui::TDialog> CreateFindDialog() {
  using ui::TRect;
  auto d = std::make_unique<ui::TDialog>(TRect(0, 0, 38, 12), "Find");
  // Centring makes the 0, 0 origin above irrelevant; only the size of 38 by 12 counts.
  d->Options |= ui::ofCentered;
  // The input line comes first, so the record starts with its text and the
  // option word of the check boxes follows.
  auto* text = d->Insert(std::make_unique<ui::TInputLine>(TRect(3, 3, 32, 4), ui::MaxFindStrLen));
  d->Insert(std::make_unique<ui::TLabel>(TRect(2, 2, 15, 3), "~T~ext to find", text));
  d->Insert(std::make_unique<ui::THistory>(TRect(32, 3, 35, 4), text, FindHistoryId));
  d->Insert(std::make_unique<ui::TCheckBoxes>(
      TRect(3, 5, 35, 7), std::vector<std::string>{"~C~ase sensitive", "~W~hole words only"}));
  d->Insert(std::make_unique<ui::TButton>(TRect(14, 9, 24, 11), "O~K~", ui::cmOK, ui::bfDefault));
  d->Insert(std::make_unique<ui::TButton>(TRect(26, 9, 36, 11), "Cancel", ui::cmCancel, ui::bfNormal));
  // The buttons were inserted later, so the focus is put back on the input line.
  text->Select();
  return d;
}

}  // namespace edit
