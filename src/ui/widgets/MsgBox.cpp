#include "ui/widgets/MsgBox.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/StaticText.h"

namespace ui {
namespace {

constexpr int kBoxWidth = 40;
constexpr int kBoxHeight = 9;
constexpr int kButtonWidth = 10;
constexpr int kButtonGap = 2;

// Every line of text centred.
std::string Centred(std::string_view text) {
  // TStaticText looks for the mark at the start of each line, so it is repeated after every '\n':
  // "a\nb" becomes "\x03a\n\x03b".
  std::string out = "\x03";
  for (char c : text) {
    out += c;
    if (c == '\n') out += '\x03';
  }
  return out;
}

TDesktop* DesktopOrNull() {
  TProgram* app = Application();
  return app ? app->Desktop : nullptr;
}

// A box of its own size, centred on the desktop now and whenever the
// desktop's size changes; a desktop too small for it clips it.
TRect CentredOn(const TDesktop* desk, int w, int h) {
  int x = TView::CentredOrigin(desk->Size.x, w);
  int y = TView::CentredOrigin(desk->Size.y, h);
  return TRect(x, y, x + w, y + h);
}

uint16_t RunMessageBox(const TRect& bounds, std::string_view text, uint16_t options, bool centred,
                       uint16_t helpCtx = hcNoContext);
uint16_t RunInputBox(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                     int limit, bool centred);

}  // namespace

uint16_t MessageBox(std::string_view text, uint16_t options, uint16_t helpCtx) {
  TDesktop* desk = DesktopOrNull();
  if (!desk) return cmCancel;
  // Rows for the text: the box's text area is 4 rows at the usual height.
  int textW = kBoxWidth - 5;
  int lines = static_cast<int>(TStaticText::WrapLines(text, textW).size());
  int h = std::max(kBoxHeight, lines + 5);
  return RunMessageBox(CentredOn(desk, kBoxWidth, h), text, options, true, helpCtx);
}

uint16_t MessageBoxRect(const TRect& bounds, std::string_view text, uint16_t options) {
  return RunMessageBox(bounds, text, options, false);
}

namespace {

uint16_t RunMessageBox(const TRect& bounds, std::string_view text, uint16_t options, bool centred,
                       uint16_t helpCtx) {
  TDesktop* desk = DesktopOrNull();
  if (!desk) return cmCancel;
  static const char* const kTitles[] = {"Warning", "Error", "Information", "Confirm"};
  TDialog d(bounds, kTitles[options & 0x3]);
  d.HelpCtx = helpCtx;
  if (centred) d.Options |= ofCentered;
  d.Insert(std::make_unique<TStaticText>(TRect(3, 2, d.Size.x - 2, d.Size.y - 3), Centred(text)));

  struct TChoice {
    uint16_t flag;
    const char* title;
    uint16_t command;
  };
  static const TChoice kChoices[] = {
      {mfYesButton, "~Y~es", cmYes},
      {mfNoButton, "~N~o", cmNo},
      {mfOKButton, "O~K~", cmOK},
      {mfCancelButton, "Cancel", cmCancel},
  };
  std::vector<const TChoice*> chosen;
  for (const auto& c : kChoices)
    if (options & c.flag) chosen.push_back(&c);
  int n = static_cast<int>(chosen.size());
  int total = n * kButtonWidth + std::max(0, n - 1) * kButtonGap;
  int x = std::max(1, (d.Size.x - total) / 2);
  int y = d.Size.y - 3;
  const TChoice* preferred = chosen.empty() ? nullptr : chosen.front();
  if (options & mfDefaultNo)
    for (const TChoice* c : chosen)
      if (c->flag == mfNoButton) preferred = c;
  TButton* first = nullptr;
  for (const TChoice* c : chosen) {
    auto* b = d.Insert(std::make_unique<TButton>(TRect(x, y, x + kButtonWidth, y + 2), c->title, c->command,
                                                 c == preferred ? bfDefault : bfNormal));
    if (c == preferred) first = b;
    x += kButtonWidth + kButtonGap;
  }
  if (first) first->Select();
  return desk->ExecView(&d);
}

}  // namespace

uint16_t InputBox(std::string_view title, std::string_view label, std::string& text, int limit) {
  TDesktop* desk = DesktopOrNull();
  if (!desk) return cmCancel;
  return RunInputBox(CentredOn(desk, 60, 8), title, label, text, limit, true);
}

uint16_t InputBoxRect(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                      int limit) {
  return RunInputBox(bounds, title, label, text, limit, false);
}

namespace {

uint16_t RunInputBox(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                     int limit, bool centred) {
  TDesktop* desk = DesktopOrNull();
  if (!desk) return cmCancel;
  TDialog d(bounds, std::string(title));
  if (centred) d.Options |= ofCentered;
  int labelW = CStrLen(label);
  // Inserted before its label because the label needs the pointer. Insert takes ownership, so the
  // pointer is good only as long as the dialog d lives.
  auto* line = d.Insert(std::make_unique<TInputLine>(TRect(4 + labelW, 2, d.Size.x - 3, 3), limit));
  d.Insert(std::make_unique<TLabel>(TRect(2, 2, 3 + labelW, 3), std::string(label), line));
  d.Insert(std::make_unique<TButton>(TRect(d.Size.x - 24, d.Size.y - 3, d.Size.x - 14, d.Size.y - 1), "O~K~",
                                     cmOK, bfDefault));
  d.Insert(std::make_unique<TButton>(TRect(d.Size.x - 12, d.Size.y - 3, d.Size.x - 2, d.Size.y - 1), "Cancel",
                                     cmCancel, bfNormal));
  // A negative MaxLen would turn into a huge size_t and let the whole text through, so it counts
  // as 0. The data goes in before SelectAll, which needs it there.
  line->Data = text.substr(0, static_cast<size_t>(std::max(0, line->MaxLen)));
  line->Select();
  line->SelectAll(true);
  uint16_t result = desk->ExecView(&d);
  // The caller's string is written only here, so a cancelled box leaves it whole even if the line
  // held a shortened copy.
  if (result != cmCancel) text = line->Data;
  return result;
}

}  // namespace

}  // namespace ui
