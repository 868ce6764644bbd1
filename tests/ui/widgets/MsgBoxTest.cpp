/*
 * Runs modal boxes against scripted input and checks the command they return, what they showed,
 * and the text an input box hands back. A modal call doesn't return until it is answered, so the
 * keys are either queued beforehand or pushed by a handler that the driver calls when it runs out
 * of input. The handler is also the chance to look at the screen while the box is still open.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "ui/widgets/MsgBox.h"

using namespace ui;
using testing_support::TUiHarness;

namespace {

TEST(MessageBox, AnswersWithTheCommandOfTheButtonChosen) {
  struct TCase {
    const char* what;
    uint16_t options;
    std::vector<uint16_t> keys;
    uint16_t expected;
    const char* title;
  };
  // Esc answers cmCancel even for boxes without a Cancel button. Enter takes the first button
  // unless Tab has moved on, and a plain hot letter works because no input line is there to take
  // it.
  const TCase cases[] = {
      {"OK box, Enter", mfError | mfOKButton, {kbEnter}, cmOK, "Error"},
      {"OK box, Esc", mfWarning | mfOKButton, {kbEsc}, cmCancel, "Warning"},
      {"Yes/No, Enter takes the first",
       mfConfirmation | mfYesButton | mfNoButton,
       {kbEnter},
       cmYes,
       "Confirm"},
      {"Yes/No, Alt-N", mfConfirmation | mfYesButton | mfNoButton, {kbAltN}, cmNo, "Confirm"},
      {"Yes/No, plain n", mfConfirmation | mfYesButton | mfNoButton, {KeyCodeForChar('n')}, cmNo, "Confirm"},
      {"Yes/No, Esc", mfConfirmation | mfYesButton | mfNoButton, {kbEsc}, cmCancel, "Confirm"},
      {"Yes/No/Cancel, Tab to No and Enter", mfError | mfYesNoCancel, {kbTab, kbEnter}, cmNo, "Error"},
      {"Yes/No/Cancel, Esc", mfError | mfYesNoCancel, {kbEsc}, cmCancel, "Error"},
      {"OK/Cancel, Tab to Cancel and Space",
       mfInformation | mfOKCancel,
       {kbTab, kbSpace},
       cmCancel,
       "Information"},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    bool sawTitle = false, sawText = false;
    // Look at the screen once the box waits for input, then answer.
    h.Driver.SetStarvedHandler([&]() {
      // The flag also serves as a latch: once the title has been seen, a further call returns
      // false and pushes no more keys.
      if (sawTitle) return false;
      sawTitle = h.Shows(std::string(" ") + c.title + " ");
      sawText = h.Shows("Delete this?");
      for (uint16_t k : c.keys) h.Driver.PushKey(k);
      return true;
    });
    EXPECT_EQ(MessageBox("Delete this?", c.options), c.expected) << c.what;
    EXPECT_TRUE(sawTitle) << c.what;
    EXPECT_TRUE(sawText) << c.what;
    // The box is closed by now, but the screen has to be brought up to date before checking that
    // its text is gone.
    h.Run();
    EXPECT_FALSE(h.Shows("Delete this?")) << c.what << "\n" << h.Driver.ScreenText();
  }
}

TEST(MessageBox, CentresTheTextAndGrowsForALongOne) {
  TUiHarness h;
  std::string screen;
  h.Driver.SetStarvedHandler([&]() {
    // The saved screen doubles as the latch, so the picture is taken once, before Enter closes the
    // box.
    if (!screen.empty()) return false;
    screen = h.Driver.ScreenText();
    h.Driver.PushKey(kbEnter);
    return true;
  });
  const std::string text =
      "Error trying to read from server.  Return code=19.  Retry?\nline two\nline three\nfour";
  EXPECT_EQ(MessageBox(text, mfError | mfYesNoCancel), cmYes);
  // The first paragraph has 58 characters and can't fit in 35 columns, so its two sentences are
  // looked for separately; a search for the whole would fail at the wrap.
  for (const char* part : {"Error trying to read from server.", "Return code=19.  Retry?", "line three",
                           "four", "Yes", "No", "Cancel"})
    EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
  // "four" is centred in the 35-column text area starting at column 23.
  size_t at = screen.find("four");
  // If the text were on the first row, rfind would give npos, and adding 1 wraps that to 0, the
  // start of the screen.
  size_t lineStart = screen.rfind('\n', at) + 1;
  size_t column = 0;  // in characters, not UTF-8 bytes
  // Bytes of the form 10xxxxxx continue a character and aren't counted, so a frame character of
  // three bytes counts as one column.
  for (size_t i = lineStart; i < at; ++i)
    if ((static_cast<unsigned char>(screen[i]) & 0xC0) != 0x80) ++column;
  // The spare 31 columns halve to 15 in whole numbers, so the word starts at column 38.
  EXPECT_EQ(column, 23u + (35 - 4) / 2) << screen;
}

TEST(InputBox, ReturnsWhatWasTypedUnlessCancelled) {
  struct TCase {
    const char* what;
    std::string keys;
    uint16_t end;
    uint16_t expected;
    std::string result;
  };
  const TCase cases[] = {
      {"typing replaces the old text", "new", kbEnter, cmOK, "new"},
      {"Esc keeps the old text", "new", kbEsc, cmCancel, "old"},
      {"the limit holds", "abcdefgh", kbEnter, cmOK, "abcde"},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    std::string text = "old";
    // The whole script is queued first, since InputBox returns only after the closing key.
    h.Driver.PushText(c.keys);
    h.Driver.PushKey(c.end);
    EXPECT_EQ(InputBox("Find", "~T~ext", text, 5), c.expected) << c.what;
    // The string is both the starting text and the result. Esc must leave "old" in it although
    // "new" was typed, and with a limit of 5 "abcdefgh" ends as "abcde".
    EXPECT_EQ(text, c.result) << c.what;
  }
}

}  // namespace
