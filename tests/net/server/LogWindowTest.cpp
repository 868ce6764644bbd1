/*
 * Builds the log window on a test desktop and checks its layout, its binding to the log and its
 * window key. The factory returns the window and hands its terminal back through a reference. The
 * log writes to that terminal only between binding and closing, so tests that look at text must
 * call Open first.
 */
#include <gtest/gtest.h>

#include "net/server/LogWindow.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/Terminal.h"
#include "ui/widgets/ScrollBar.h"

// The connection log window and the text device bound to its terminal.
namespace {

using testing_support::TUiHarness;

TEST(LogWindow, HoldsATerminalInsideTheFrameWithBothScrollBarsAndNoCloseOrZoom) {
  // Declared before the harness so that it is destroyed after it: a window that goes while bound
  // still reaches for its log.
  net::TConnectionLog Log;
  TUiHarness H;
  ui::TTerminal* Terminal = nullptr;
  net::TLogWindow* Window = H.App->Desktop->Insert(net::MakeConnectionLogWindow(Log, Terminal));
  ASSERT_NE(Terminal, nullptr);
  EXPECT_EQ(Window->Terminal(), Terminal);
  EXPECT_EQ(Window->Origin, ui::TPoint(2, 1));
  EXPECT_EQ(Window->Size, ui::TPoint(74, 9));
  EXPECT_EQ(Window->Number, 1);
  EXPECT_EQ(Window->Title, "Connection Log");
  // Compared whole, so any further flag, such as one for close or zoom, fails.
  EXPECT_EQ(Window->Flags, ui::wfMove | ui::wfGrow);
  EXPECT_EQ(Terminal->Owner, Window);
  EXPECT_EQ(Terminal->Origin, ui::TPoint(1, 1));
  // The window's 74 by 9 less one frame cell on each side.
  EXPECT_EQ(Terminal->Size, ui::TPoint(72, 7));
  EXPECT_EQ(Terminal->BufSize(), 4096u);
  ASSERT_NE(Terminal->HScrollBar, nullptr);
  ASSERT_NE(Terminal->VScrollBar, nullptr);
  EXPECT_EQ(Terminal->HScrollBar->Owner, Window);
  EXPECT_FALSE(Terminal->HScrollBar->Vertical());
  EXPECT_TRUE(Terminal->VScrollBar->Vertical());
  // Both bars take the keys the terminal leaves alone.
  EXPECT_TRUE(Terminal->HScrollBar->Options & ui::ofPostProcess);
  EXPECT_TRUE(Terminal->VScrollBar->Options & ui::ofPostProcess);
  H.Run();
  EXPECT_NE(H.Row(2).find("Connection Log"), std::string::npos) << H.Row(2);
  // The same row as the title, so the mark is looked for where the frame is known to be drawn.
  EXPECT_EQ(H.Row(2).find("[■]"), std::string::npos) << "no close mark: " << H.Row(2);
}

TEST(LogWindow, DeviceAppendsLinesWhileBoundAndDropsThemOtherwise) {
  net::TConnectionLog Log;
  TUiHarness H;
  // Nothing bound: writing is harmless.
  Log.Close();
  Log.Stream() << "lost line\n";
  Log.WriteLine("lost too");
  // A stream left in a failed state would swallow the later writes made through it.
  EXPECT_TRUE(Log.Stream().good());
  EXPECT_EQ(Log.Terminal(), nullptr);

  ui::TTerminal* Terminal = nullptr;
  net::TLogWindow* Window = H.App->Desktop->Insert(net::MakeConnectionLogWindow(Log, Terminal));
  Log.Open(Terminal);
  EXPECT_EQ(Log.Terminal(), Terminal);
  Log.Stream() << "--- first" << '\n';
  Log.WriteLine("*** second");
  // Open itself writes the "Ready" line, ahead of anything the test sends.
  EXPECT_EQ(Terminal->Text(), "--- Ready to Connect to news server.\n--- first\n*** second\n");
  H.Run();
  EXPECT_TRUE(H.Shows("--- Ready to Connect to news server."));
  EXPECT_TRUE(H.Shows("*** second"));

  Log.Close();
  Log.WriteLine("after close");
  // Still the ready line and the two written while bound.
  EXPECT_EQ(Terminal->LineCount(), 3);

  // A window destroyed while still bound unbinds the log on its way out.
  Log.Attach(Terminal);
  H.App->Desktop->Destroy(Window);
  // Window and Terminal both dangle from here on; a log that kept its pointer would write into a
  // destroyed view.
  EXPECT_EQ(Log.Terminal(), nullptr);
  Log.WriteLine("after the window is gone");
  EXPECT_TRUE(Log.Stream().good());
}

TEST(LogWindow, AltOneBringsItToTheFront) {
  net::TConnectionLog Device;
  TUiHarness H;
  ui::TTerminal* Terminal = nullptr;
  net::TLogWindow* Log = H.App->Desktop->Insert(net::MakeConnectionLogWindow(Device, Terminal));
  // Number 2, so that Alt+1 can only mean the log window, which carries number 1.
  auto Other = std::make_unique<ui::TWindow>(ui::TRect(0, 0, 60, 15), "Other", 2);
  ui::TWindow* Front = H.App->Desktop->Insert(std::move(Other));
  H.Run();
  // Without this the last check could pass with the log window in front all along.
  ASSERT_EQ(H.App->Desktop->Current, Front);
  H.Driver.PushKey(ui::kbAlt1);
  H.Run();
  EXPECT_EQ(H.App->Desktop->Current, Log);
}

}  // namespace
