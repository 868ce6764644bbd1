#include <gtest/gtest.h>

#include <string>

#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Glyphs.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/editor/Terminal.h"
#include "ui/core/Window.h"

using namespace ui;
using testing_support::TUiHarness;

namespace {

TEST(TerminalBuffer, DropsOldestWholeLinesPastItsSize) {
  TTerminal t(TRect(0, 0, 40, 5), nullptr, nullptr, 4096);
  // 100 lines of 49 bytes plus the line end: 5000 bytes written.
  for (int i = 0; i < 100; ++i) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "%03d", i);
    t.Write(std::string(tag) + std::string(46, 'x') + "\n");
  }
  EXPECT_LE(t.BufUsed(), 4096u);
  // 81 lines of 50 bytes fit into 4096; the oldest went first, whole.
  EXPECT_EQ(t.LineCount(), 81);
  EXPECT_EQ(t.Line(0).substr(0, 3), "019");
  EXPECT_EQ(t.Line(80).substr(0, 3), "099");
  EXPECT_EQ(t.Line(0).size(), 49u);
}

TEST(TerminalBuffer, KeepsTheNewestPartOfOneLineLongerThanTheBuffer) {
  TTerminal t(TRect(0, 0, 40, 5), nullptr, nullptr, 16);
  t.Write("first\n");
  t.Write(std::string(10, 'a') + std::string(10, 'b'));
  EXPECT_EQ(t.BufUsed(), 16u);
  EXPECT_EQ(t.Text(), std::string(6, 'a') + std::string(10, 'b'));
}

TEST(TerminalStream, WritingThroughTheStreamAppendsLines) {
  TTerminal t(TRect(0, 0, 40, 5), nullptr, nullptr);
  std::ostream& log = t.Stream();
  log << "--- Ready to Connect to news server." << std::endl;
  log << "S:\"GROUP alt.test\"\r\n";  // CR LF ends a line too
  log << "R:" << 211 << ' ';
  log << "partial";
  log << '\n';
  ASSERT_EQ(t.LineCount(), 3);
  EXPECT_EQ(t.Line(0), "--- Ready to Connect to news server.");
  EXPECT_EQ(t.Line(1), "S:\"GROUP alt.test\"");
  EXPECT_EQ(t.Line(2), "R:211 partial");

  // A separate device attached to the terminal, closed before it goes.
  TTerminalBuf device(&t);
  std::ostream out(&device);
  out << "via device\n";
  device.Close();
  out << "after close\n";
  EXPECT_EQ(t.LineCount(), 4);
  EXPECT_EQ(t.Line(3), "via device");
}

TEST(TerminalView, FollowsNewTextUnlessScrolledBackAndShowsControlsAsGlyphs) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(0, 0, 40, 6), "Log", 1));
  TRect r = w->GetExtent();
  r.Grow(-1, -1);
  auto* t = w->Insert(std::make_unique<TTerminal>(r, nullptr, nullptr));
  for (int i = 1; i <= 10; ++i) t->Stream() << "line " << i << "\n";
  h.Run();
  // Four rows inside the frame: the last four lines show (desktop starts at row 1).
  EXPECT_EQ(h.Cells(1, 2, 7), "line 7 ");
  EXPECT_EQ(h.Cells(1, 5, 7), "line 10");

  // Scrolled back, new text keeps the view where the user put it.
  h.Driver.PushKey(kbCtrlHome);
  h.Run();
  EXPECT_EQ(h.Cells(1, 2, 7), "line 1 ");
  t->Stream() << "line 11\n";
  h.Run();
  EXPECT_EQ(h.Cells(1, 2, 7), "line 1 ");
  // Back at the end, it follows again.
  h.Driver.PushKey(kbCtrlEnd);
  h.Run();
  t->Stream() << "line 12\n";
  h.Run();
  EXPECT_EQ(h.Cells(1, 5, 7), "line 12");

  // ESC, BEL and DEL arrive from a server; they show as PC glyphs.
  t->Stream() << "a\x1b[2Jb\x07"
              << "\x7f"
              << "\n";
  h.Run();
  EXPECT_TRUE(h.Shows("a\u2190[2Jb\u2022\u2302")) << h.Row(5);
}

TEST(TerminalView, ScrollBarsFollowTheTextAndMoveTheView) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TWindow>(TRect(2, 1, 76, 10), "Connection Log", 1));
  TScrollBar* hs = w->StandardScrollBar(false);
  TScrollBar* vs = w->StandardScrollBar(true);
  TRect r = w->GetExtent();
  r.Grow(-1, -1);
  auto* t = w->Insert(std::make_unique<TTerminal>(r, hs, vs, 4096));
  for (int i = 0; i < 20; ++i) t->Stream() << "line " << i << "\n";
  t->Stream() << std::string(100, 'w') << "\n";
  h.Run();
  // 21 lines in 7 rows; 100 columns in 72.
  EXPECT_EQ(vs->Max, 14);
  EXPECT_EQ(vs->Value, 14);
  EXPECT_EQ(hs->Max, 28);
  // Moving the bar moves the view; Down moves view and bar together.
  vs->SetValue(0);
  h.Run();
  EXPECT_EQ(t->Delta.y, 0);
  EXPECT_EQ(h.Cells(3, 3, 6), "line 0");
  h.Driver.PushKey(kbDown);
  h.Run();
  EXPECT_EQ(vs->Value, 1);
  EXPECT_EQ(h.Cells(3, 3, 6), "line 1");
  hs->SetValue(5);
  h.Run();
  EXPECT_EQ(t->Delta.x, 5);
}

}  // namespace
