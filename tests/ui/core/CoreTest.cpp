/*
 * Drives whole screens of views with scripted input and checks the outcome. Each test starts from
 * its own TUiHarness. Typically it inserts views on the desktop, queues keys, mouse events or
 * commands, and calls h.Run() to work through that queue before it looks at bounds, selection or
 * screen rows. Insert takes ownership and gives back a plain pointer, which the tests keep for
 * their checks. ExecView runs a loop of its own, so input for a modal dialog has to be queued
 * before the call.
 */
#include <gtest/gtest.h>

#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/widgets/Dialog.h"

using namespace ui;
using testing_support::TUiHarness;

namespace {

// A view that records the commands it sees.
class TRecorder : public TView {
 public:
  explicit TRecorder(const TRect& r) : TView(r) {
    // The Tab test depends on this bit: only selectable views can become the dialog's Current.
    Options |= ofSelectable;
    EventMask |= evBroadcast;
  }
  // Clears just the commands it records. Keys pass through untouched, which lets Tab reach the
  // dialog that owns the view.
  void HandleEvent(TEvent& e) override {
    if (e.What == evCommand) {
      Seen.push_back(e.Message.Command);
      ClearEvent(e);
    }
  }
  std::vector<uint16_t> Seen;
};

TEST(PendingEvent, ALaterEventReplacesOneNotYetTaken) {
  TUiHarness h;
  auto* rec = h.App->Desktop->Insert(std::make_unique<TRecorder>(TRect(0, 0, 5, 5)));
  h.App->PutProgramEvent(TEvent::Command(200));
  // Both puts come before Run, so the second finds the first still waiting and takes its place:
  // Seen ends as {201}, not {200, 201}.
  h.App->PutProgramEvent(TEvent::Command(201));
  h.Run();
  EXPECT_EQ(rec->Seen, (std::vector<uint16_t>{201}));
}

TEST(ModalDialog, EndsWithTheCommandThatClosedIt) {
  struct TCase {
    const char* what;
    TEvent input;
    uint16_t expected;
  };
  const TCase cases[] = {
      {"OK command", TEvent::Command(cmOK), cmOK},
      {"Cancel command", TEvent::Command(cmCancel), cmCancel},
      {"Esc gives Cancel", TEvent::Key(kbEsc), cmCancel},
      {"Yes command", TEvent::Command(cmYes), cmYes},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    // The dialog lives on the stack and is only lent to ExecView, so it must be detached again on
    // return; hence the check that Owner is null.
    TDialog d(TRect(10, 5, 40, 15), "Test");
    h.Driver.PushEvent(c.input);
    EXPECT_EQ(h.App->Desktop->ExecView(&d), c.expected) << c.what;
    EXPECT_EQ(d.Owner, nullptr) << c.what;
  }
}

TEST(Group, InsertSelectsTheLastSelectableAndTabFollowsInsertionOrder) {
  TUiHarness h;
  auto dlg = std::make_unique<TDialog>(TRect(0, 0, 40, 12), "Tabs");
  TView* a = dlg->Insert(std::make_unique<TRecorder>(TRect(1, 1, 5, 2)));
  TView* b = dlg->Insert(std::make_unique<TRecorder>(TRect(1, 2, 5, 3)));
  TView* c = dlg->Insert(std::make_unique<TRecorder>(TRect(1, 3, 5, 4)));
  TDialog* d = h.App->Desktop->Insert(std::move(dlg));
  // Every insert made the newcomer current, so after a, b and c it is c.
  EXPECT_EQ(d->Current, c);
  // Tab from the last view wraps round to the first.
  h.Driver.PushKey(kbTab);
  h.Run();
  EXPECT_EQ(d->Current, a);
  h.Driver.PushKey(kbTab);
  h.Run();
  EXPECT_EQ(d->Current, b);
  h.Driver.PushKey(kbShiftTab);
  h.Run();
  EXPECT_EQ(d->Current, a);
}

TEST(Window, DrawsFrameTitleAndNumberAndClosesOnCommand) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 1, 30, 8), "Hello", 2));
  h.Run();
  // The window's top is desktop row 1 and the desktop begins at screen row 1, which makes it
  // screen row 2.
  std::string top = h.Row(2);
  EXPECT_NE(top.find(" Hello "), std::string::npos) << top;
  EXPECT_NE(top.find("2"), std::string::npos) << top;
  EXPECT_NE(top.find("[■]"), std::string::npos) << top;
  EXPECT_TRUE(TView::CommandEnabled(cmClose));
  h.Driver.PushCommand(cmClose);
  h.Run();
  // w serves as a bare address here; the test does not read the closed window through it.
  EXPECT_FALSE(h.App->Desktop->Contains(w));
  EXPECT_FALSE(h.Shows("Hello"));
}

TEST(Window, AltNumberSelectsByNumber) {
  TUiHarness h;
  auto* w1 = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(0, 0, 30, 8), "One", 1));
  auto* w2 = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(5, 3, 35, 11), "Two", 2));
  EXPECT_EQ(h.App->Desktop->Current, w2);
  h.Driver.PushKey(kbAlt1);
  h.Run();
  EXPECT_EQ(h.App->Desktop->Current, w1);
  // Selecting a window also moves it to the end of the child list, past w2, which was inserted
  // later.
  EXPECT_EQ(h.App->Desktop->Children().back(), w1);
}

TEST(Window, DragsByTheTopLineWithTheMouse) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 2, 30, 10), "Drag", 1));
  h.Run();
  // Desktop starts on row 1, so the window's top line is screen row 3.
  h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, {10, 3}));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, {15, 6}));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, {15, 6}, 0));
  h.Run();
  // The pointer went from (10,3) to (15,6), a shift of 5 and 3, so the origin goes from (2,2) to
  // (7,5).
  EXPECT_EQ(w->Origin, (TPoint{7, 5}));
}

TEST(Screen, ControlBytesAreDrawnAsGlyphs) {
  TUiHarness h;
  // The title is seven bytes: a, ESC, [, 2, J, b and BEL. Sent raw, the ESC sequence would clear a
  // real terminal.
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TWindow>(TRect(0, 0, 30, 8), std::string("a\x1b[2Jb\x07", 7), 1));
  (void)w;
  h.Run();
  std::string top = h.Row(1);
  EXPECT_EQ(top.find('\x1b'), std::string::npos);
  EXPECT_EQ(top.find('\x07'), std::string::npos);
  EXPECT_NE(top.find("a←[2Jb•"), std::string::npos) << top;
}

}  // namespace

namespace {

TEST(Window, KeyboardResizeMovesWithArrowsAndGrowsWithShiftArrows) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 2, 30, 10), "Keys", 1));
  h.Driver.PushCommand(cmResize);
  h.Driver.PushKey(kbRight);
  h.Driver.PushKey(kbRight);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbRight, kbShift);
  h.Driver.PushKey(kbDown, kbShift);
  h.Driver.PushKey(kbEnter);
  h.Run();
  // Two Rights and a Down move (2,2,30,10) to (4,3,32,11); Shift-Right and Shift-Down then push
  // only the lower right corner, to (33,12).
  EXPECT_EQ(w->GetBounds(), TRect(4, 3, 33, 12));
  // Esc puts the window back where the resize started.
  h.Driver.PushCommand(cmResize);
  h.Driver.PushKey(kbLeft);
  h.Driver.PushKey(kbUp, kbShift);
  h.Driver.PushKey(kbEsc);
  h.Run();
  // The start of this second resize, not the bounds the window was created with.
  EXPECT_EQ(w->GetBounds(), TRect(4, 3, 33, 12));
}

TEST(Window, ZoomFillsTheDesktopAndZoomAgainRestores) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 2, 30, 10), "Zoom", 1));
  h.Driver.PushCommand(cmZoom);
  h.Run();
  EXPECT_EQ(w->GetBounds(), h.App->Desktop->GetExtent());
  h.Driver.PushCommand(cmZoom);
  h.Run();
  EXPECT_EQ(w->GetBounds(), TRect(2, 2, 30, 10));
}

TEST(Window, DraggingTheLowerRightCornerResizesAndFlagsLimitWhatIsOffered) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 2, 30, 10), "Grow", 1));
  h.Run();
  // Lower right corner: column 29, desktop row 9 = screen row 10.
  h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, {29, 10}));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, {39, 14}));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, {39, 14}, 0));
  h.Run();
  // The corner was pulled by 10 columns and 4 rows, so (30,10) becomes (40,14) while the origin
  // stays.
  EXPECT_EQ(w->GetBounds(), TRect(2, 2, 40, 14));
  EXPECT_TRUE(TView::CommandEnabled(cmClose));
  // A window whose close and zoom flags were cleared (as the log and the
  // news-groups windows are) offers neither once it is in front.
  auto fixed = std::make_unique<TWindow>(TRect(5, 5, 40, 15), "Fixed", 2);
  // Set before Insert, because the enabled commands are checked right after it with no Run in
  // between. Moving alone is enough to keep cmResize on.
  fixed->Flags = wfMove;
  h.App->Desktop->Insert(std::move(fixed));
  EXPECT_FALSE(TView::CommandEnabled(cmClose));
  EXPECT_FALSE(TView::CommandEnabled(cmZoom));
  EXPECT_TRUE(TView::CommandEnabled(cmResize));
}

TEST(Window, ShadowDarkensTheCellsRightAndBelow) {
  TUiHarness h;
  h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 2, 30, 10), "Shade", 1));
  h.Run();
  // Desktop row r is screen row r + 1.
  EXPECT_EQ(h.Driver.CellAt(30, 4).Attr, 0x08);
  EXPECT_EQ(h.Driver.CellAt(31, 4).Attr, 0x08);
  // The window's bottom bound is 10, exclusive, so desktop row 10, screen row 11, is the first row
  // below it.
  EXPECT_EQ(h.Driver.CellAt(10, 11).Attr, 0x08);
  // The window covers columns 2 to 29 and its shadow 30 and 31; column 32 is already clear of it.
  EXPECT_NE(h.Driver.CellAt(32, 4).Attr, 0x08);
}

// Records the mouse events a view receives.
class TMouseRecorder : public TView {
 public:
  // Assigned rather than added, so the view asks for these three kinds of event and no others.
  explicit TMouseRecorder(const TRect& r) : TView(r) { EventMask = evMouseDown | evMouseAuto | evMouseUp; }
  void HandleEvent(TEvent& e) override {
    if (e.What == evMouseDown) {
      Downs.push_back(e.Mouse.DoubleClick);
      // Hold the button: the framework repeats while nothing else comes.
      while (MouseEvent(e, evMouseAuto)) ++Repeats;
    }
    ClearEvent(e);
  }
  std::vector<bool> Downs;
  // Summed over all presses, so the later check relies on it still being 0 after the quick clicks.
  int Repeats = 0;
};

TEST(Mouse, DoubleClickComesFromTimingAndAHeldButtonRepeats) {
  TUiHarness h;
  auto* rec = h.App->Desktop->Insert(std::make_unique<TMouseRecorder>(TRect(0, 0, 10, 5)));
  h.Driver.PushClick({3, 2});
  h.Driver.PushClick({3, 2});  // at once: a double click
  h.Run();
  h.Driver.AdvanceTicks(1000);
  h.Driver.PushClick({3, 2});  // a second later: a single click again
  h.Run();
  EXPECT_EQ(rec->Downs, (std::vector<bool>{false, true, false}));
  // Each click's release was already queued, so the holding loop ended before a single repeat.
  EXPECT_EQ(rec->Repeats, 0);

  // Pressed and held with nothing else happening: auto-repeat events come
  // until the button is let go.
  int waits = 0;
  // Called when the driver has no input left. The first 19 calls just let time pass; the 20th
  // queues the release and removes the handler.
  h.Driver.SetStarvedHandler([&] {
    if (++waits < 20) return true;  // time passes while the button is held
    h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, {3, 2}, 0));
    h.Driver.SetStarvedHandler(nullptr);
    return true;
  });
  h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, {3, 2}));
  h.Run();
  // Only a lower bound, as the exact count depends on the framework's repeat delay and rate.
  EXPECT_GT(rec->Repeats, 3);
}

}  // namespace
