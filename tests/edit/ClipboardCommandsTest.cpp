/*
 * Runs Paste File and the clipboard's Rot13 against real editor windows, with a scripted keyboard
 * in place of a user. The clipboard window and the composition window share one TEditorShare,
 * whose Clipboard pointer decides where both commands work. A paste is modal, so the keys come
 * from a handler that the driver calls when it has none left; it must be installed before the
 * command starts. The tests then compare the text of both editors and the screens recorded on the
 * way.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "edit/ClipboardCommands.h"
#include "edit/EditorDialogs.h"
#include "support/TempDir.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"

using namespace ui;
using testing_support::TTempDir;
using testing_support::TUiHarness;
using testing_support::WriteTestFile;

namespace {

// A bare application with a clipboard window as start-up makes it, the
// program's editor hook, and a composition window holding text.
struct ClipboardCommands : ::testing::Test {
  // The tests type bare names and expect the clipboard to hold the path in this directory, so the
  // dialog has to start here.
  TTempDir tmp;
  // Before the harness: the windows' editors must not outlive it.
  TEditorShare editors;
  TUiHarness h;
  edit::TEditState editing;  // what the hook and Paste File share
  TEditWindow* clip = nullptr;
  TEditWindow* composition = nullptr;
  std::vector<std::string> screens;

  void SetUp() override {
    // Both windows get the same share, so this one hook answers for the clipboard editor as well
    // as the composition.
    editors.Dialog = edit::EditorDialogFor(editing);
    clip = h.App->Desktop->Insert(
        std::make_unique<TEditWindow>(editors, TRect(5, 5, 75, 20), "", 3, "ClipBoard", true));
    clip->Hide();
    // A plain pointer into a window that the desktop owns: it is good only while that window
    // exists.
    editors.Clipboard = clip->Editor;
    editors.Clipboard->CanUndo = false;
    composition = h.App->Desktop->Insert(
        std::make_unique<TEditWindow>(editors, TRect(0, 0, 80, 22), "", 2, "New Article", false));
    h.Run();
  }
  // Paste's handler refers to locals of that call. Clearing it here as well covers a test that
  // leaves Paste by an exception.
  void TearDown() override { h.Driver.SetStarvedHandler(nullptr); }

  // Runs Paste File, typing name into its dialog (Esc when empty); the
  // keys after that answer whatever box comes up.
  void Paste(const std::string& name, std::vector<uint16_t> boxKeys = {}) {
    // Counts the calls that were answered: call 0 is the file dialog, call n takes boxKeys[n - 1].
    size_t step = 0;
    h.Driver.SetStarvedHandler([&] {
      // Draws first, so that the recorded text shows the dialog now waiting and not the screen
      // before it.
      h.App->UpdateScreen();
      screens.push_back(h.Driver.ScreenText());
      if (step == 0) {
        EXPECT_TRUE(h.Shows("Paste File")) << screens.back();
        if (name.empty()) {
          h.Driver.PushKey(kbEsc);
        } else {
          h.Driver.PushText(name);
          h.Driver.PushKey(kbEnter);
        }
      } else if (step - 1 < boxKeys.size()) {
        h.Driver.PushKey(boxKeys[step - 1]);
      } else {
        // The script is used up. This call is not counted, so step stays at the number of answers
        // given.
        return false;
      }
      ++step;
      return true;
    });
    // Returns only when its dialogs are closed; the handler above runs inside this call.
    edit::PasteFile(editing, composition->Editor);
    h.Driver.SetStarvedHandler(nullptr);
    // One key for a box makes 2 expected steps. A box that never came up would leave step at 1.
    EXPECT_EQ(step, 1 + boxKeys.size()) << name;
  }
  // Looks through every screen since the last clear, because Paste adds to the list and does not
  // empty it.
  bool Saw(const std::string& text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Equal offsets give a bare cursor; 0 and 5 in "Hello World" select "Hello".
  void Compose(const std::string& text, size_t selStart, size_t selEnd) {
    composition->Editor->SetText(text);
    composition->Editor->SetSelect(selStart, selEnd, false);
  }
};

// Offset 6 lies just before the W, so the first row inserts there, while 0 to 6 replaces "Hello ".
// Offset 11 is the end of the text.
TEST_F(ClipboardCommands, PasteFileInsertsTheFileAtTheCursorOrInPlaceOfTheSelection) {
  WriteTestFile(tmp.File("quote.txt"), "pasted\r\nlines\r\n");
  WriteTestFile(tmp.File("unix.txt"), "one\ntwo\n");
  struct {
    const char* file;
    size_t selStart, selEnd;
    std::string result;
    std::string clipboard;
    const char* what;
  } rows[] = {
      {"quote.txt", 6, 6, "Hello pasted\r\nlines\r\nWorld", "pasted\r\nlines\r\n",
       "at the cursor, in one piece"},
      {"quote.txt", 0, 6, "pasted\r\nlines\r\nWorld", "pasted\r\nlines\r\n", "in place of the selection"},
      {"unix.txt", 11, 11, "Hello Worldone\r\ntwo\r\n", "one\r\ntwo\r\n", "LF line ends become line ends"},
  };
  for (const auto& row : rows) {
    Compose("Hello World", row.selStart, row.selEnd);
    Paste(row.file);
    EXPECT_EQ(composition->Editor->Text(), row.result) << row.what;
    EXPECT_EQ(editors.Clipboard->Text(), row.clipboard) << row.what << ": the clipboard keeps the file";
    // The cast is unchecked and relies on the clipboard being the file editor of a TEditWindow.
    EXPECT_EQ(static_cast<TFileEditor*>(editors.Clipboard)->FileName, tmp.File(row.file)) << row.what;
  }
  // The next dialog offers the last name.
  Compose("", 0, 0);
  // Screens of the earlier rows could hold the same name and satisfy Saw by themselves.
  screens.clear();
  // The empty name sends only Esc, so a name found on the screen was put there by the dialog.
  Paste("");
  EXPECT_TRUE(Saw("unix.txt")) << screens[0];
  EXPECT_EQ(composition->Editor->Text(), "");
}

TEST_F(ClipboardCommands, FilesThatGiveNothingInsertNothing) {
  WriteTestFile(tmp.File("empty.txt"), "");
  // One byte more than the 65,520 that an editor takes.
  WriteTestFile(tmp.File("huge.txt"), std::string(65521, 'h'));
  WriteTestFile(tmp.File("small.txt"), "small");
  WriteTestFile(tmp.File("locked.txt"), "secret");
  ::chmod(tmp.File("locked.txt").c_str(), 0);
  // Root may read a file whatever its mode bits say, so for root the last row uses a missing file
  // instead.
  const bool root = ::geteuid() == 0;
  struct {
    const char* file;
    std::vector<uint16_t> boxKeys;
    const char* box;
    const char* what;
  } rows[] = {
      {"empty.txt", {}, nullptr, "an empty file: nothing, the selection stays"},
      {"missing.txt", {}, nullptr, "a file that cannot be opened empties the clipboard"},
      {"huge.txt", {kbEnter}, "Not enough edit buffer space to", "a file over 65,520 bytes"},
      {root ? "missing2.txt" : "locked.txt", {}, nullptr, "a file the user may not read"},
  };
  for (const auto& row : rows) {
    editors.Clipboard->SetText("old clipboard");
    // With "Hello" selected, a paste that put nothing in place of the selection would show as lost
    // text.
    Compose("Hello World", 0, 5);
    screens.clear();
    Paste(row.file, row.boxKeys);
    EXPECT_EQ(composition->Editor->Text(), "Hello World") << row.what;
    EXPECT_EQ(composition->Editor->SelStart(), 0u) << row.what;
    EXPECT_EQ(composition->Editor->SelEnd(), 5u) << row.what;
    EXPECT_EQ(editors.Clipboard->Text(), "") << row.what;
    if (row.box) {
      EXPECT_TRUE(Saw(row.box)) << row.what;
    }
  }
  // A file that did not fit keeps no later paste out.
  Compose("", 0, 0);
  Paste("small.txt");
  EXPECT_EQ(composition->Editor->Text(), "small");

  // Cancel changes nothing.
  editors.Clipboard->SetText("kept");
  // Esc leaves the clipboard alone, unlike a name that cannot be opened, which empties it.
  Paste("");
  EXPECT_EQ(composition->Editor->Text(), "small");
  EXPECT_EQ(editors.Clipboard->Text(), "kept");
}

TEST_F(ClipboardCommands, PasteThatDoesNotFitTheCompositionSaysSo) {
  // Each fits its own buffer; together they pass the largest text.
  WriteTestFile(tmp.File("part.txt"), std::string(6000, 'a'));
  // 60,000 and 6,000 make 66,000 bytes, above 65,520. The file reaches the clipboard first and
  // only the insertion is turned down.
  Compose(std::string(60000, 'b'), 0, 0);
  Paste("part.txt", {kbEnter});
  EXPECT_TRUE(Saw("Not enough edit buffer space to")) << (screens.empty() ? "" : screens.back());
  EXPECT_EQ(composition->Editor->Text(), std::string(60000, 'b'));
  EXPECT_EQ(editors.Clipboard->TextLength(), 6000u) << "the clipboard has it for later";
}

// Letters move 13 places round the alphabet: H, the 8th, becomes U, the 21st, and W, the 23rd,
// wraps round to J, the 10th. A second pass completes the 26.
TEST_F(ClipboardCommands, Rot13OfTheClipboardUndoesItself) {
  struct {
    std::string text;
    std::string coded;
    const char* what;
  } rows[] = {
      {"Hello, World!", "Uryyb, Jbeyq!", "letters move, punctuation stays"},
      {"abcdefghijklmnopqrstuvwxyz", "nopqrstuvwxyzabcdefghijklm", "the whole lower-case alphabet"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "NOPQRSTUVWXYZABCDEFGHIJKLM", "the whole upper-case alphabet"},
      {"0123 \r\n\t@[`{", "0123 \r\n\t@[`{", "digits, line ends and the neighbours of the letters stay"},
      {"caf\xe9 \xc3\xa9t\xc3\xa9 \x80\xff", "pns\xe9 \xc3\xa9g\xc3\xa9 \x80\xff", "bytes above 127 stay"},
      {"", "", "an empty clipboard"},
  };
  for (const auto& row : rows) {
    editors.Clipboard->SetText(row.text);
    // Starts with the mark off, so the check below shows whether the coding itself set it.
    editors.Clipboard->SetModified(false);
    edit::Rot13Clipboard(editors);
    EXPECT_EQ(editors.Clipboard->Text(), row.coded) << row.what;
    EXPECT_FALSE(editors.Clipboard->Modified) << row.what;
    edit::Rot13Clipboard(editors);
    EXPECT_EQ(editors.Clipboard->Text(), row.text) << row.what << ": twice gives the text back";
  }
  // Shown in the clipboard window at once.
  editors.Clipboard->SetText("Hello, World!");
  // SetUp hid this window, and a hidden window would show no text on the screen.
  clip->Show();
  clip->Select();
  edit::Rot13Clipboard(editors);
  h.Run();
  EXPECT_TRUE(h.Shows("Uryyb, Jbeyq!"));
}

TEST_F(ClipboardCommands, WithoutAClipboardNothingHappens) {
  // Clears only the shared pointer; the clipboard window itself stays on the desktop.
  editors.Clipboard = nullptr;
  Compose("Hello", 0, 0);
  // Any wait for input fails the test, and returning false gives the waiting dialog no keys.
  h.Driver.SetStarvedHandler([] {
    ADD_FAILURE() << "no dialog without a clipboard";
    return false;
  });
  edit::PasteFile(editing, composition->Editor);
  edit::Rot13Clipboard(editors);
  h.Driver.SetStarvedHandler(nullptr);
  EXPECT_EQ(composition->Editor->Text(), "Hello");
}

}  // namespace
