#include <gtest/gtest.h>
#include <signal.h>

#include "support/UiHarness.h"
#include "sys/EndSignal.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/core/Menus.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/MsgBox.h"

// An end signal unwinds every modal loop and quits the program's own; a box
// that was open while the screen shrank comes back whole when it grows.
namespace {

using namespace ui;
using testing_support::TUiHarness;

// The signal for the life of the object, then back to no handler.
struct TEndSignal {
  TEndSignal() { sys::CatchEndSignals(); }
  ~TEndSignal() {
    sys::ClearEndSignal();
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) signal(sig, SIG_DFL);
  }
};

TEST(EndSignal, EveryModalLoopEndsAsCancelledAndTheProgramQuits) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    TEndSignal caught;
    TUiHarness h;
    std::vector<uint16_t> ended;
    bool innerOpened = false;
    // The outer dialog's loop opens a message box as a command would; the
    // signal comes while the box waits for an answer.
    h.Driver.SetStarvedHandler([&] {
      if (sys::EndSignalReceived()) return false;
      if (!innerOpened) {
        innerOpened = true;
        ended.push_back(MessageBox("inner", mfError | mfOKButton));
      } else {
        raise(sig);
      }
      return true;
    });
    TDialog outer(TRect(10, 2, 60, 20), "outer");
    ended.push_back(h.App->Desktop->ExecView(&outer));
    EXPECT_EQ(ended, (std::vector<uint16_t>{cmCancel, cmCancel})) << sig;
    // The program's own loop takes the quit, asking no view.
    h.App->ProcessPending();
    EXPECT_EQ(h.App->EndState, cmQuit) << sig;
    EXPECT_EQ(sys::EndSignalReceived(), sig);
  }
}

TEST(EndSignal, AHeldMouseOrAKeyWaitEndsToo) {
  TEndSignal caught;
  TUiHarness h;
  raise(SIGTERM);
  TView* v = h.App->Desktop;
  TEvent e;
  EXPECT_FALSE(v->MouseEvent(e, evMouseMove)) << "as a release";
  v->KeyEvent(e);
  EXPECT_EQ(e.What, evKeyDown);
  EXPECT_EQ(e.KeyDown.KeyCode, kbEsc);
}

TEST(TakeKey, TakesThePressAskedForAndKeepsTheRestInOrder) {
  TMemoryDriver d;
  d.PushKey(KeyCodeForChar('a'));
  d.PushKey(kbEsc);
  d.PushKey(KeyCodeForChar('b'));
  d.PushKey(kbEsc);
  EXPECT_TRUE(d.TakeKey(kbEsc));
  TEvent e;
  ASSERT_TRUE(d.PollEvent(e, 0));
  EXPECT_EQ(e.KeyDown.KeyCode, KeyCodeForChar('a'));
  EXPECT_TRUE(d.TakeKey(kbEsc));
  EXPECT_FALSE(d.TakeKey(kbEsc));
  ASSERT_TRUE(d.PollEvent(e, 0));
  EXPECT_EQ(e.KeyDown.KeyCode, KeyCodeForChar('b'));
  // The key-poll handler may type while the program looks.
  d.SetKeyPollHandler([&] { d.PushKey(kbEsc); });
  EXPECT_TRUE(d.TakeKey(kbEsc));
}

// Rows 8 to 16 of the screen, where the box lies on 80 by 25.
std::string BoxRows(const TUiHarness& h) {
  std::string rows;
  for (int y = 8; y <= 16; ++y) rows += h.Row(y) + "\n";
  return rows;
}

TEST(Resize, ABoxOpenWhileTheScreenShrankComesBackWholeAndCentred) {
  struct TCase {
    const char* what;
    int cols, rows;  // the size shrunk to
  };
  const TCase cases[] = {
      // Narrower than the box: it used to stay cut to the small width.
      {"narrow", 30, 25},
      // Lower than the box.
      {"low", 80, 8},
      // Both.
      {"small", 20, 6},
  };
  for (const TCase& c : cases) {
    TUiHarness h;
    std::string before, after;
    std::string whileSmall;
    int step = 0;
    h.Driver.SetStarvedHandler([&] {
      h.App->UpdateScreen();
      if (step == 0) {
        before = BoxRows(h);
        h.Driver.Resize(c.cols, c.rows);
      } else if (step == 1) {
        whileSmall = h.Driver.ScreenText();
        h.Driver.Resize(80, 25);
      } else if (step == 2) {
        after = BoxRows(h);
        h.Driver.PushKey(kbEnter);
      } else {
        return false;
      }
      ++step;
      return true;
    });
    EXPECT_EQ(MessageBox("Nothing was saved.", mfError | mfOKButton), cmOK) << c.what;
    // 40 by 9, centred on the 80 by 23 desktop.
    for (const char* part : {" Error ", "Nothing was saved.", "OK"})
      EXPECT_NE(before.find(part), std::string::npos) << c.what << ": " << part << "\n" << before;
    EXPECT_EQ(after, before) << c.what;
    EXPECT_FALSE(whileSmall.empty()) << c.what;
  }
}

TEST(Resize, ADialogThatDoesNotGrowKeepsItsSizeAndPlace) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(15, 2, 65, 10), "Subscribe"));
  auto* centred = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 12), "About"));
  centred->Options |= ofCentered;
  h.App->Desktop->Remove(centred).release();  // re-inserted so that Insert centres it
  centred = static_cast<TDialog*>(h.App->Desktop->Insert(std::unique_ptr<TView>(centred)));
  EXPECT_EQ(centred->GetBounds(), TRect(20, 5, 60, 17));
  h.Driver.Resize(30, 10);
  h.App->UpdateScreen();
  EXPECT_EQ(d->GetBounds(), TRect(15, 2, 65, 10)) << "clipped, not cut";
  EXPECT_EQ(centred->GetBounds(), TRect(0, 0, 40, 12)) << "from the corner while too large";
  h.Driver.Resize(100, 30);
  h.App->UpdateScreen();
  EXPECT_EQ(d->GetBounds(), TRect(15, 2, 65, 10));
  EXPECT_EQ(centred->GetBounds(), TRect(30, 8, 70, 20)) << "centred on the larger desktop";
}

}  // namespace
