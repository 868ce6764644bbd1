/*
 * Presses buttons with key and mouse events and checks which command comes out, or how the button
 * is drawn. Input is queued on h.Driver and takes effect when h.Run processes it; the outcome is
 * then read from the dialog's recorded commands or from the screen cells. The modal test instead
 * uses ExecView, which takes the queued keys itself and returns the command.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/InputLine.h"

using namespace ui;
using controls_test::At;
using controls_test::TRecDialog;
using testing_support::TUiHarness;

namespace {

constexpr uint16_t cmGo = 200;

TEST(Button, DimsAndIgnoresClicksWhileItsCommandIsDisabled) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TRecDialog>(TRect(0, 0, 40, 10), "Buttons"));
  auto* b = d->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~G~o", cmGo, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(14, 2, 24, 4), "~O~ther", cmGo + 1, bfNormal));
  h.Run();
  // Column 4 of the face holds the "o" of "Go". The two-cell title is centred in nine cells, (9 -
  // 2) / 2 = 3, and column 3 is avoided because the hot letter there has its own colour.
  const TPoint face = At(b, 4, 0);
  EXPECT_EQ(h.Driver.CellAt(face.x, face.y).Attr, b->MapColor(1));

  // Disabled: dimmed after the next idle pass, and deaf to mouse and keys.
  TView::DisableCommand(cmGo);
  h.Run();
  EXPECT_TRUE(b->GetState(sfDisabled));
  EXPECT_EQ(h.Driver.CellAt(face.x, face.y).Attr, b->MapColor(4));
  h.Driver.PushClick(face);
  h.Driver.PushKey(kbAltG);
  h.Run();
  EXPECT_TRUE(d->Commands.empty());

  // Enabled again: normal look, and a click presses it.
  TView::EnableCommand(cmGo);
  h.Run();
  EXPECT_FALSE(b->GetState(sfDisabled));
  EXPECT_EQ(h.Driver.CellAt(face.x, face.y).Attr, b->MapColor(1));
  h.Driver.PushClick(face);
  h.Run();
  EXPECT_EQ(d->Commands, (std::vector<uint16_t>{cmGo}));
}

TEST(Button, MouseReleaseDecidesAndTheShadowDoesNotReact) {
  struct TCase {
    const char* what;
    int downX, downY, upX, upY;  // local to the button (10x2, face 9x1)
    bool pressed;
  };
  const TCase cases[] = {
      {"click on the face", 3, 0, 3, 0, true},
      {"released after dragging off", 3, 0, 3, 5, false},
      {"dragged off and back", 3, 0, 8, 0, true},
      {"click on the shadow row", 3, 1, 3, 1, false},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    auto* d = h.App->Desktop->Insert(std::make_unique<TRecDialog>(TRect(0, 0, 40, 10), "Mouse"));
    auto* b = d->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~G~o", cmGo, bfNormal));
    h.Run();
    // The whole gesture is queued before Run, so the press finds its move and release waiting.
    // Column 8 is the last of the nine face columns, so a release there still counts, while row 5
    // lies below the button.
    h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, At(b, c.downX, c.downY)));
    h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, At(b, c.upX, c.upY)));
    h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, At(b, c.upX, c.upY), 0));
    h.Run();
    EXPECT_EQ(d->Commands.size(), c.pressed ? 1u : 0u) << c.what;
  }
}

TEST(Button, DrawsItsTitleWithTheHotLetterAndAShadow) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 10), "Look"));
  auto* b = d->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~O~k", cmOK, bfDefault));
  d->Insert(std::make_unique<TButton>(TRect(14, 2, 24, 4), "Cancel", cmCancel, bfNormal));
  h.Run();
  TPoint p = At(b, 0, 0);
  std::string row = h.Row(p.y);
  // Three blanks, the title and four blanks fill the nine face cells, and the half block is the
  // shadow in column 9. On the row below, the shadow starts one cell in and covers columns 1 to 9.
  EXPECT_NE(row.find("   Ok    ▄"), std::string::npos) << row;
  EXPECT_NE(h.Row(p.y + 1).find(" ▀▀▀▀▀▀▀▀▀"), std::string::npos) << h.Row(p.y + 1);
  TPoint hot = At(b, 3, 0);
  EXPECT_EQ(h.Driver.CellAt(hot.x, hot.y).Attr, b->MapColor(6));  // shortcut letter of the default button
  EXPECT_EQ(h.Driver.CellAt(hot.x + 1, hot.y).Attr, b->MapColor(2));
}

TEST(ModalDialog, ButtonsEndItByKey) {
  struct TCase {
    const char* what;
    std::vector<TEvent> keys;
    uint16_t expected;
    std::string text;  // what the input line holds afterwards
  };
  auto k = [](uint16_t code) { return TEvent::Key(code); };
  const TCase cases[] = {
      {"Enter presses the default button", {k(kbEnter)}, cmOK, ""},
      {"Esc cancels", {k(kbEsc)}, cmCancel, ""},
      {"Alt and the hot letter press that button", {k(kbAltC)}, cmCancel, ""},
      {"Enter on a focused button presses it", {k(kbTab), k(kbTab), k(kbEnter)}, cmCancel, ""},
      {"Space on a focused button presses it", {k(kbTab), k(kbTab), k(kbSpace)}, cmCancel, ""},
      {"a plain letter goes into the focused input line", {k(KeyCodeForChar('c')), k(kbEnter)}, cmOK, "c"},
      {"a plain letter presses when a button has the focus",
       {k(kbTab), k(KeyCodeForChar('c'))},
       cmCancel,
       ""},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    TDialog d(TRect(10, 3, 50, 13), "Modal");
    d.Insert(std::make_unique<TButton>(TRect(5, 6, 15, 8), "O~K~", cmOK, bfDefault));
    d.Insert(std::make_unique<TButton>(TRect(20, 6, 32, 8), "~C~ancel", cmCancel, bfNormal));
    // Inserted last, and has the focus when the dialog opens. One Tab then reaches OK and two
    // reach Cancel, so Tab, Tab, Enter gives cmCancel although OK is the default button.
    auto* line = d.Insert(std::make_unique<TInputLine>(TRect(3, 2, 30, 3), 20));
    // Queued beforehand because ExecView returns only once the dialog has ended. The dialog is
    // still owned here, so the input line can be read afterwards.
    for (const auto& e : c.keys) h.Driver.PushEvent(e);
    EXPECT_EQ(h.App->Desktop->ExecView(&d), c.expected) << c.what;
    EXPECT_EQ(line->Data, c.text) << c.what;
  }
}

TEST(Button, EnterPressesTheDefaultButtonOfTheDialogItWasTypedIn) {
  // Two windows side by side, each with a default button and an input
  // line that has the focus; the one behind was inserted first.
  TUiHarness h;
  // The two default buttons send 200 and 201, so the recorded number tells which one was pressed.
  auto* back = h.App->Desktop->Insert(std::make_unique<TRecDialog>(TRect(0, 0, 30, 10), "Back"));
  back->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~B~ack", cmGo, bfDefault));
  back->Insert(std::make_unique<TInputLine>(TRect(2, 6, 20, 7), 10));
  auto* front = h.App->Desktop->Insert(std::make_unique<TRecDialog>(TRect(40, 0, 70, 10), "Front"));
  front->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~F~ront", cmGo + 1, bfDefault));
  front->Insert(std::make_unique<TInputLine>(TRect(2, 6, 20, 7), 10));
  h.Run();
  h.Driver.PushKey(kbEnter);
  h.Run();
  EXPECT_TRUE(back->Commands.empty());
  EXPECT_EQ(front->Commands, std::vector<uint16_t>{cmGo + 1});
}

TEST(Button, BroadcastFlagSendsTheCommandToTheOwner) {
  TUiHarness h;
  struct TListen : TDialog {
    using TDialog::TDialog;
    void HandleEvent(TEvent& e) override {
      // Tests the event type as well as the number, since an ordinary command numbered 200 must
      // not count. InfoPtr is taken before the base class handles the event and may change it.
      if (e.What == evBroadcast && e.Message.Command == cmGo) Heard = e.Message.InfoPtr;
      TDialog::HandleEvent(e);
    }
    void* Heard = nullptr;
  };
  auto* d = h.App->Desktop->Insert(std::make_unique<TListen>(TRect(0, 0, 40, 10), "B"));
  auto* b = d->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~G~o", cmGo, bfBroadcast));
  h.Driver.PushKey(kbAltG);
  h.Run();
  // Heard starts as null, so this proves both that the broadcast arrived and that it carries the
  // button that sent it.
  EXPECT_EQ(d->Heard, b);
}

}  // namespace
