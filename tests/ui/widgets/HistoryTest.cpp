#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/History.h"
#include "ui/widgets/HistoryList.h"
#include "ui/widgets/InputLine.h"

using namespace ui;
using testing_support::TUiHarness;

namespace {

std::vector<std::string> List(uint8_t id) {
  std::vector<std::string> out;
  for (int i = 0; i < HistoryCount(id); ++i) out.push_back(HistoryStr(id, i));
  return out;
}

struct HistoryStore : ::testing::Test {
  void SetUp() override { ClearHistory(); }
  void TearDown() override { ClearHistory(); }
};

TEST_F(HistoryStore, ListsAreKeptPerIdNewestFirstWithoutDuplicates) {
  HistoryAdd(101, "/tmp/a.txt");
  HistoryAdd(10, "needle");
  HistoryAdd(101, "/tmp/b.txt");
  HistoryAdd(101, "");            // empty text is not recorded
  HistoryAdd(101, "/tmp/a.txt");  // again: moves to the front
  EXPECT_EQ(List(101), (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"}));
  EXPECT_EQ(List(10), (std::vector<std::string>{"needle"}));
  EXPECT_EQ(HistoryCount(7), 0);
  EXPECT_EQ(HistoryStr(101, 2), "");
  EXPECT_EQ(HistoryStr(101, -1), "");
}

TEST_F(HistoryStore, ForgetsTheOldestEntriesOfAnyListWhenFull) {
  const std::string big(200, 'x');
  HistoryAdd(1, "oldest");
  // 30 entries of about 200 bytes overflow the 4 KiB store.
  for (int i = 0; i < 30; ++i) HistoryAdd(static_cast<uint8_t>(2 + i % 2), big + std::to_string(i));
  EXPECT_EQ(HistoryCount(1), 0);
  EXPECT_EQ(HistoryStr(3, 0), big + "29");
  size_t bytes = 0;
  for (uint8_t id : {2, 3})
    for (const auto& s : List(id)) bytes += s.size();
  EXPECT_LE(bytes, HistoryCapacity);
  EXPECT_GT(bytes, HistoryCapacity - 250);
  // A very long entry is cut, not refused.
  HistoryAdd(4, std::string(1000, 'y'));
  EXPECT_EQ(HistoryStr(4, 0).size(), HistoryMaxEntry);
}

// A dialog with one input line and its history button, as the file dialogs
// and the find dialog have them.
struct TInputDialog {
  explicit TInputDialog(uint8_t id) : Dialog(TRect(10, 3, 50, 14), "Input") {
    Input = Dialog.Insert(std::make_unique<TInputLine>(TRect(3, 3, 32, 4), 80));
    Button = Dialog.Insert(std::make_unique<THistory>(TRect(32, 3, 35, 4), Input, id));
  }
  TDialog Dialog;
  TInputLine* Input;
  THistory* Button;
};

TEST_F(HistoryStore, InputLinesWithTheSameIdShareTheirHistory) {
  TUiHarness h;
  {
    // Ending a dialog with OK records what its input line holds.
    TInputDialog first(101);
    h.Driver.PushText("/tmp/save.txt");
    h.Driver.PushCommand(cmOK);
    EXPECT_EQ(h.App->Desktop->ExecView(&first.Dialog), cmOK);
  }
  {
    TInputDialog cancelled(101);
    h.Driver.PushText("not kept");
    h.Driver.PushCommand(cmCancel);
    h.App->Desktop->ExecView(&cancelled.Dialog);
  }
  EXPECT_EQ(List(101), (std::vector<std::string>{"/tmp/save.txt"}));

  // Another dialog with list 101: Down opens the list, which shows the
  // entry; Enter takes it into the input line.
  TInputDialog second(101);
  bool shown = false;
  int waits = 0;
  h.Driver.PushKey(kbDown);
  h.Driver.SetStarvedHandler([&] {
    if (waits++ > 0) return false;
    shown = h.Shows("/tmp/save.txt");
    h.Driver.PushKey(kbEnter);
    h.Driver.PushCommand(cmOK);
    return true;
  });
  EXPECT_EQ(h.App->Desktop->ExecView(&second.Dialog), cmOK);
  EXPECT_TRUE(shown);
  EXPECT_EQ(second.Input->Data, "/tmp/save.txt");

  // A list of another id is not offered here.
  HistoryAdd(10, "needle");
  TInputDialog other(102);
  h.Driver.SetStarvedHandler(nullptr);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbEnter);  // nothing to pick: the list closes
  h.Driver.PushCommand(cmCancel);
  h.App->Desktop->ExecView(&other.Dialog);
  EXPECT_EQ(other.Input->Data, "");
}

TEST_F(HistoryStore, TheButtonOpensTheListWithTheMouseAndAClickOutsideClosesIt) {
  HistoryAdd(101, "older");
  HistoryAdd(101, "newer");
  TUiHarness h;
  TInputDialog d(101);
  // Dialog at (10,3) on the desktop (screen row 4): the button at screen (42,7).
  TPoint button{10 + 33, 1 + 3 + 3};
  bool drawn = false;
  int step = 0;
  h.Driver.PushClick(button);
  h.Driver.SetStarvedHandler([&] {
    switch (step++) {
      case 0:
        drawn = h.Shows("newer") && h.Shows("older");
        h.Driver.PushKey(kbDown);  // the older entry
        h.Driver.PushKey(kbEnter);
        return true;
      case 1:
        drawn = drawn && h.Shows("▐▼▌");  // the button, no longer covered
        h.Driver.PushClick(button);
        return true;
      case 2:
        h.Driver.PushClick({0, 20});  // outside: nothing is taken
        return true;
      case 3:
        h.Driver.PushCommand(cmCancel);
        return true;
      default:
        return false;
    }
  });
  h.App->Desktop->ExecView(&d.Dialog);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(d.Input->Data, "older");
}

}  // namespace
