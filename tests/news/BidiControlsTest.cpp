#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerGroupsFixture.h"
#include "news/SessionState.h"
#include "ui/core/Glyphs.h"

// Bidirectional controls from a server (tests/peers/nntp_peer.py, scenario
// "bidi") in the log, the server's group list, the article list and the
// article: each shows as a mark of its own, and no cell of the screen holds
// one, as a character or as a mark over one.
namespace {

using news_test::TConnectedApp;

const std::string Mark = ui::Utf8Of(ui::BidiControlMark);
// The twelve controls of the peer, each shown as the mark.
std::string Marks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += Mark;
  return s;
}

// The controls as the peer sends them, listed here again so that the test
// does not lean on the code it tests.
bool IsBidi(char32_t ch) {
  for (char32_t c :
       {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069})
    if (ch == c) return true;
  return false;
}

// The cells of the screen that hold a bidirectional control, as "x,y".
std::vector<std::string> BidiCells(const ui::TMemoryDriver& driver) {
  std::vector<std::string> found;
  for (int y = 0; y < driver.Size().y; ++y)
    for (int x = 0; x < driver.Size().x; ++x) {
      const ui::TCell& c = driver.CellAt(x, y);
      if (IsBidi(c.Ch) || IsBidi(c.Mark)) found.push_back(std::to_string(x) + "," + std::to_string(y));
    }
  return found;
}

TEST(BidiControls, ServerTextShowsThemAsMarksWhereverItIsShown) {
  TConnectedApp f("bidi", {"ravlok.peer.bidi"});
  ASSERT_TRUE(f.Ready());
  f.State().Session.Hooks.Verbose = true;
  struct TStep {
    const char* What;
    std::vector<uint16_t> Keys;  // pressed, then the screen is looked at
    std::vector<std::string> Shown;
  };
  const TStep steps[] = {
      // The server's group list: a group name.
      {"the group list", {ui::kbCtrlPgDn}, {"alt." + Mark + "gnp.evil"}},
      // The article list: subjects.
      {"the article list",
       {ui::kbF3, ui::kbEnter},
       {"Invoice " + Mark + "fdp.exe", "All" + Marks(12) + "of them"}},
      // The article: header lines as they came (all of them: H), the body
      // decoded from quoted-printable.
      {"the article",
       {ui::kbEnter, 'h'},
       {"Subject: Invoice " + Mark + "fdp.exe", "X-Note: left" + Mark + "right",
        "Body before" + Marks(12) + "after.", "Plain " + Mark + "txet.asm"}},
      // The log: the lines of verbose logging, and further up the greeting
      // (always logged).
      {"the log", {ui::kbF3, ui::kbAlt1}, {"R:\"Plain " + Mark + "txet.asm\""}},
      {"the greeting", std::vector<uint16_t>(40, ui::kbPgUp), {"R:\"200 bidi peer " + Mark + "ydaer\""}},
  };
  for (const TStep& step : steps) {
    for (uint16_t key : step.Keys) f.h.Driver.PushKey(key);
    f.h.Run();
    const std::string screen = f.h.Driver.ScreenText();
    for (const std::string& text : step.Shown)
      EXPECT_TRUE(f.h.Shows(text)) << step.What << ": " << text << "\n" << screen;
    EXPECT_EQ(BidiCells(f.h.Driver), std::vector<std::string>{}) << step.What << "\n" << screen;
  }
}

}  // namespace
