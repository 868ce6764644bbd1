#include "compose/SendDialogs.h"

#include <array>

#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"

namespace compose {

namespace {

using ui::TRect;

// One input line: its label, where the line ends on the right, and the
// most characters it takes.
struct TField {
  const char* Label;
  int Right;
  int MaxLength;
};

// The fields in record order: the first two at rows 4 and 6, the last at
// the top, inserted last so that it has the focus first.
std::unique_ptr<ui::TDialog> MakeSendDialog(const char* title, const std::array<TField, 3>& fields,
                                            const char* send) {
  auto d = std::make_unique<ui::TDialog>(TRect(5, 6, 73, 17), title);
  auto field = [&d](const TField& f, int row) {
    auto* line = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, row, f.Right, row + 1), f.MaxLength));
    d->Insert(std::make_unique<ui::TLabel>(TRect(3, row, 16, row + 1), f.Label, line));
  };
  field(fields[0], 4);
  field(fields[1], 6);
  d->Insert(std::make_unique<ui::TButton>(TRect(20, 8, 30, 10), send, ui::cmOK, ui::bfDefault));
  d->Insert(std::make_unique<ui::TButton>(TRect(40, 8, 52, 10), "~C~ancel", ui::cmCancel, ui::bfNormal));
  field(fields[2], 2);
  return d;
}

}  // namespace

std::unique_ptr<ui::TDialog> CreatePostDialog() {
  return MakeSendDialog("Post Article",
                        {{{"Distribution", 34, 15}, {"      Groups", 63, 128}, {"     Subject", 63, 80}}},
                        "~P~ost");
}

std::unique_ptr<ui::TDialog> MakeMailDialog() {
  return MakeSendDialog(MailDialogTitle,
                        {{{"    At Host", 63, 64}, {"     Subject", 63, 80}, {"To EMail ID", 63, 64}}},
                        "~M~ail");
}

}  // namespace compose
