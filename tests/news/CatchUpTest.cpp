#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "ServerGroupsFixture.h"
#include "news/CatchUp.h"
#include "sys/AtomicFile.h"

namespace {

using namespace std::chrono_literals;
using config::EmptyRange;
using config::TReadRange;
using news_test::TConnectedApp;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CatchUpCount, ReadsANumberThatIsNotNegative) {
  struct TCase {
    std::string text;
    std::optional<int32_t> expected;
  };
  const TCase cases[] = {
      {"20", 20},                    // the default
      {"0", 0},                      // keep nothing unread
      {"-0", 0},                     // not negative
      {"+5", 5},                     // a sign either way
      {" 7 ", 7},                    // blanks around it
      {"2147483647", INT32_MAX},     // the largest
      {"2147483648", std::nullopt},  // one too many for 32 bits
      {"-3", std::nullopt},          // negative
      {"abc", std::nullopt},         // letters
      {"12a", std::nullopt},         // a number with more after it
      {"1 2", std::nullopt},         // two numbers
      {"   ", std::nullopt},         // blanks only
      {"+", std::nullopt},           // a sign alone
      {"0x10", std::nullopt},        // no hexadecimal
  };
  for (const auto& c : cases) EXPECT_EQ(news::ParseKeepCount(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CatchUpRanges, ReadsAllButTheLatestAndEmptiesTheRest) {
  struct TCase {
    const char* what;
    int32_t first, last, keep;
    TReadRange range1;
  };
  const TCase cases[] = {
      {"keep 20 of 101..150", 101, 150, 20, {101, 130}},
      {"keep none", 101, 150, 0, {101, 150}},
      {"keep exactly all", 101, 150, 50, EmptyRange},
      {"keep more than there are", 101, 150, 51, EmptyRange},
      {"keep all but one", 101, 150, 49, {101, 101}},
      {"the largest count", 101, 150, INT32_MAX, EmptyRange},
      {"an empty group (0 0)", 0, 0, 20, EmptyRange},
      {"an empty group, keep none", 0, 0, 0, {0, 0}},
      {"numbers at the 32-bit ends", INT32_MIN, INT32_MIN, INT32_MAX, EmptyRange},
      {"the highest article number", 1, INT32_MAX, 0, {1, INT32_MAX}},
  };
  for (const auto& c : cases) {
    config::TGroupRec group("alt.test");
    for (int i = 0; i < config::ReadRangeCount; ++i)
      group.Ranges[static_cast<size_t>(i)] = {i * 10 + 1, i * 10 + 5};
    news::CatchUpRanges(group, c.first, c.last, c.keep);
    EXPECT_EQ(group.Ranges[0], c.range1) << c.what;
    for (int i = 1; i < config::ReadRangeCount; ++i)
      EXPECT_EQ(group.Ranges[static_cast<size_t>(i)], EmptyRange) << c.what << " range " << i + 1;
  }
}

// Ranges a group might hold before it is caught up: all 20 in use.
std::array<TReadRange, config::ReadRangeCount> EarlierRanges() {
  std::array<TReadRange, config::ReadRangeCount> r;
  for (int i = 0; i < config::ReadRangeCount; ++i) r[static_cast<size_t>(i)] = {i * 3 + 1, i * 3 + 2};
  return r;
}

// What one run of the dialog does: the keys, after the text the user
// types into it (replacing what is selected).
struct TAnswer {
  std::string typed;
  uint16_t key;
};

TEST(CatchUp, TheDialogAsksHowManyOfTheLatestToKeep) {
  TConnectedApp f("serverlist", {"alt.test"});
  ASSERT_TRUE(f.Ready());
  std::vector<std::string> rows;
  ui::TPoint cursor;
  f.h.Driver.PushCommand(config::cmCatchUp);
  f.h.RunSteps({[&] {
    // The dialog lies at (15,5)-(65,13) of the desktop: screen rows 6..13.
    for (int y = 6; y < 14; ++y) rows.push_back(f.h.Row(y));
    cursor = f.h.Driver.CursorPos();
    f.h.Driver.PushKey(ui::kbEsc);
  }});
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_TRUE(Contains(rows[0], " Catch Up Group ")) << rows[0];
  EXPECT_TRUE(Contains(rows[2], "Save up to last")) << rows[2];
  EXPECT_TRUE(Contains(rows[2], " 20 ")) << rows[2];
  EXPECT_TRUE(Contains(rows[2], "articles.")) << rows[2];
  EXPECT_TRUE(Contains(rows[5], "Ok")) << rows[5];
  EXPECT_TRUE(Contains(rows[5], "Cancel")) << rows[5];
  // The count field has the cursor, right after "20": the field lies at
  // (21,2) of the dialog and shows its text from its second column.
  EXPECT_EQ(cursor, (ui::TPoint{15 + 21 + 1 + 2, 1 + 5 + 2}));
  EXPECT_TRUE(f.Peer.WaitForLog("C: GROUP alt.test\n")) << f.Peer.Log();
}

TEST(CatchUp, KeepsTheLatestArticlesUnreadAndReadsTheRest) {
  struct TCase {
    const char* what;
    std::vector<TAnswer> answers;      // one per time the dialog is shown
    std::optional<TReadRange> range1;  // nothing: every range as before
    size_t tones;
  };
  const uint16_t enter = ui::kbEnter, esc = ui::kbEsc;
  const TCase cases[] = {
      // The reply is 211 50 101 150.
      {"the 20 offered", {{"", enter}}, TReadRange{101, 130}, 0},
      {"0: all read", {{"0", enter}}, TReadRange{101, 150}, 0},
      {"50: none read", {{"50", enter}}, EmptyRange, 0},
      {"more than 50: none read", {{"51", enter}}, EmptyRange, 0},
      {"the largest count", {{"2147483647", enter}}, EmptyRange, 0},
      // An empty field opens the dialog again, without a beep.
      {"empty, then 5", {{"\x7f", enter}, {"5", enter}}, TReadRange{101, 145}, 0},
      // Letters beep and the dialog comes again.
      {"letters, then 5", {{"abc", enter}, {"5", enter}}, TReadRange{101, 145}, 1},
      // So does a negative number; then Esc changes nothing.
      {"negative, then Esc", {{"-3", enter}, {"", esc}}, std::nullopt, 1},
      // Ten nines do not fit in 32 bits.
      {"too large, then Esc", {{"9999999999", enter}, {"", esc}}, std::nullopt, 1},
      {"Esc", {{"10", esc}}, std::nullopt, 0},
      {"the Cancel button", {{"10", ui::kbAltC}}, std::nullopt, 0},
      {"blanks around the count", {{" 7 ", enter}}, TReadRange{101, 143}, 0},
  };
  for (const auto& c : cases) {
    TConnectedApp f("serverlist", {"alt.test"});
    ASSERT_TRUE(f.Ready()) << c.what;
    f.State().Stored.Groups->Group(0)->Ranges = EarlierRanges();
    const std::string storeBefore = testing_support::ReadTestFile(f.h.Dir.File("RAVLOK.GRP"));
    f.h.Driver.ClearTones();
    int shown = 0;
    std::vector<std::function<void()>> steps;
    for (const auto& a : c.answers)
      steps.push_back([&f, &shown, a] {
        if (f.h.Shows(" Catch Up Group ")) ++shown;
        // Del empties the field, whose text is selected when it opens.
        if (a.typed == "\x7f")
          f.h.Driver.PushKey(ui::kbDel);
        else
          f.h.Driver.PushText(a.typed);
        f.h.Driver.PushKey(a.key);
      });
    f.h.Driver.PushCommand(config::cmCatchUp);
    f.h.RunSteps(steps);
    EXPECT_EQ(shown, static_cast<int>(c.answers.size())) << c.what;
    EXPECT_FALSE(f.h.Shows(" Catch Up Group ")) << c.what;
    const std::vector<std::pair<int, int>> lowBeeps(c.tones, {100, 300});
    EXPECT_EQ(f.h.Driver.Tones(), lowBeeps) << c.what;

    const auto& ranges = f.State().Stored.Groups->Group(0)->Ranges;
    if (!c.range1) {
      EXPECT_EQ(ranges, EarlierRanges()) << c.what;
      EXPECT_EQ(testing_support::ReadTestFile(f.h.Dir.File("RAVLOK.GRP")), storeBefore) << c.what;
      continue;
    }
    EXPECT_EQ(ranges[0], *c.range1) << c.what;
    for (int i = 1; i < config::ReadRangeCount; ++i)
      EXPECT_EQ(ranges[static_cast<size_t>(i)], EmptyRange) << c.what << " range " << i + 1;
    // Written at once, not only at the end of the run.
    auto stored = config::ReadGroupStore(testing_support::ReadTestFile(f.h.Dir.File("RAVLOK.GRP")));
    ASSERT_TRUE(stored.Groups) << c.what << ": " << stored.Reason;
    EXPECT_EQ(stored.Groups->Group(0)->Ranges, ranges) << c.what;
  }
}

TEST(CatchUp, AGroupTheServerDoesNotGiveChangesNothing) {
  struct TCase {
    const char* what;
    std::string group;
    std::vector<std::string> shown;  // parts of the box's text
    bool retryBox;
  };
  const TCase cases[] = {
      {"411", "gone.group", {"Server does not have this group!"}, false},
      // The box wraps after "502".
      {"502", "locked.group", {"Server refused the group: 502", "permission denied"}, false},
      // No answer: No in the read box counts as 411.
      {"no answer", "mute.group", {"Server does not have this group!"}, true},
  };
  for (const auto& c : cases) {
    TConnectedApp f("serverlist", {c.group});
    ASSERT_TRUE(f.Ready()) << c.what;
    nettest::TReadTimeout timeout{300ms};
    f.State().Stored.Groups->Group(0)->Ranges = EarlierRanges();
    std::vector<std::string> boxes;
    f.h.Driver.SetStarvedHandler([&] {
      if (boxes.size() >= 3) return false;
      boxes.push_back(f.h.Driver.ScreenText());
      f.h.Driver.PushKey(Contains(boxes.back(), "Retry?") ? ui::KeyCodeForChar('n') : uint16_t{ui::kbEnter});
      return true;
    });
    f.h.Driver.PushCommand(config::cmCatchUp);
    f.h.Run();
    f.h.Driver.SetStarvedHandler(nullptr);
    ASSERT_EQ(boxes.size(), c.retryBox ? 2u : 1u) << c.what;
    for (const auto& part : c.shown)
      EXPECT_TRUE(Contains(boxes.back(), part)) << c.what << "\n" << boxes.back();
    EXPECT_FALSE(Contains(boxes.back(), "Catch Up Group")) << c.what;
    EXPECT_EQ(f.State().Stored.Groups->Group(0)->Ranges, EarlierRanges()) << c.what;
  }
}

TEST(CatchUp, AServerThatHangsUpIsReportedOnceAndChangesNothing) {
  TConnectedApp f("closeaftermode", {"alt.test"});
  ASSERT_TRUE(f.Ready());
  f.State().Stored.Groups->Group(0)->Ranges = EarlierRanges();
  std::vector<std::string> boxes;
  f.h.Driver.SetStarvedHandler([&] {
    if (boxes.size() >= 3) return false;
    boxes.push_back(f.h.Driver.ScreenText());
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  f.h.Driver.PushCommand(config::cmCatchUp);
  f.h.Run();
  f.h.Driver.SetStarvedHandler(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes[0], "The news server closed the")) << boxes[0];
  EXPECT_EQ(f.State().Stored.Groups->Group(0)->Ranges, EarlierRanges());
  EXPECT_FALSE(f.State().Session.Connected);
}

TEST(CatchUp, WithNoGroupSelectedNothingIsAsked) {
  TConnectedApp f("serverlist");
  ASSERT_TRUE(f.Ready());
  f.h.Driver.PushCommand(config::cmCatchUp);
  f.h.Run();  // a dialog or box would wait for keys, which stops the test
  f.h.Driver.PushCommand(config::cmDisconnect);
  f.h.Run();
  EXPECT_TRUE(f.Peer.WaitForLog("C: QUIT"));
  EXPECT_FALSE(Contains(f.Peer.Log(), "C: GROUP")) << f.Peer.Log();
}

TEST(CatchUp, TheGroupLineIsCutTo80Characters) {
  const std::string name = "alt." + std::string(90, 'x');
  TConnectedApp f("serverlist", {name});
  ASSERT_TRUE(f.Ready());
  f.h.Driver.PushCommand(config::cmCatchUp);
  f.h.RunSteps({[&] { f.h.Driver.PushKey(ui::kbEsc); }});
  EXPECT_TRUE(f.Peer.WaitForLog("C: GROUP " + name.substr(0, 74) + "\n")) << f.Peer.Log();
}

ssize_t DiskFull(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST(CatchUp, AStoreThatCannotBeWrittenIsReported) {
  TConnectedApp f("serverlist", {"alt.test"});
  ASSERT_TRUE(f.Ready());
  std::string shown;
  f.h.Driver.PushCommand(config::cmCatchUp);
  f.h.RunSteps({[&] {
                  sys::SetAtomicWriteFunction(DiskFull);
                  f.h.Driver.PushKey(ui::kbEnter);
                },
                [&] {
                  shown = f.h.Driver.ScreenText();
                  f.h.Driver.PushKey(ui::kbEnter);
                }});
  sys::SetAtomicWriteFunction(nullptr);
  EXPECT_TRUE(Contains(shown, "Could not write RAVLOK.GRP:")) << shown;
  // The catch-up itself stands; the store is written again at the end.
  EXPECT_EQ(f.State().Stored.Groups->Group(0)->Ranges[0], (TReadRange{101, 130}));
}

}  // namespace
