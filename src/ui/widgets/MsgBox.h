#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/core/Geometry.h"

namespace ui {

// Message box options: one kind (which gives the title) and any buttons.
enum : uint16_t {
  mfWarning = 0x0000,       // "Warning"
  mfError = 0x0001,         // "Error"
  mfInformation = 0x0002,   // "Information"
  mfConfirmation = 0x0003,  // "Confirm"

  mfYesButton = 0x0100,
  mfNoButton = 0x0200,
  mfOKButton = 0x0400,
  mfCancelButton = 0x0800,
  // The No button is the default (and has the focus) in place of the
  // first: for a question whose safe answer is No.
  mfDefaultNo = 0x1000,

  mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
  mfOKCancel = mfOKButton | mfCancelButton,
};

// Shows text (PC bytes; '\n' breaks lines, every line centred) in a gray
// dialog with the buttons asked for, the first of them the default (No
// with mfDefaultNo), runs
// it modally on the application's desktop and returns the command that
// ended it: cmYes, cmNo, cmOK or cmCancel (also for Esc and the close
// mark). Without an application, or with no desktop, it returns cmCancel.
// The box is 40 columns wide, centred, and grows taller for a long text.
// helpCtx is the box's help context, for the status line while it is up.
uint16_t MessageBox(std::string_view text, uint16_t options, uint16_t helpCtx = 0);
// The same in the given bounds (relative to the desktop).
uint16_t MessageBoxRect(const TRect& bounds, std::string_view text, uint16_t options);

// Asks for one line of text under title, with label before the input line
// (at most limit characters). text is shown first and, unless the box is
// cancelled, replaced by what the user left there. Returns cmOK or
// cmCancel.
uint16_t InputBox(std::string_view title, std::string_view label, std::string& text, int limit);
uint16_t InputBoxRect(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                      int limit);

}  // namespace ui
