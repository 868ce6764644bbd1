/*
 * Tests the answers that the program gives when an editor asks a question: errors, Find, Save As
 * and printing. A test sets a script of steps, then calls the editor or an edit function; each
 * time the driver runs out of keys, the fixture's handler checks the screen and types the next
 * step. The step count afterwards shows that the expected boxes came up. TEditState carries what
 * the hook remembers between dialogs, TEditorShare the search text and options, while the find
 * history and the printer table are global and have to be restored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/EditorDialogs.h"
#include "support/TempDir.h"
#include "support/UiHarness.h"
#include "sys/Printer.h"
#include "sys/Shell.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBoxes.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/History.h"
#include "ui/widgets/HistoryList.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"

using namespace ui;
using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::TUiHarness;
using testing_support::WriteTestFile;

namespace {

// One step of a modal conversation: once the screen shows Expect, the
// keys are typed (each byte as its key, or the key codes when given).
struct TStep {
  // Any part of the screen will do, such as a title or a piece of the message.
  std::string Expect;
  // Goes in ahead of Keys, so a name can be typed and then confirmed; a "\r" at its end does the
  // work of Enter.
  std::string Text;
  std::vector<uint16_t> Keys = {};
};

// The program's hook installed on a bare application, with every piece of
// state it touches put back afterwards.
struct EditorDialogs : ::testing::Test {
  TTempDir tmp;
  // Before the harness: the windows' editors must not outlive it.
  TEditorShare editors;
  TUiHarness h;
  std::vector<TStep> script;
  // Index of the next step to run, and after a conversation the number of steps that ran.
  size_t step = 0;
  std::vector<std::string> screens;  // the screen at each step
  std::function<void()> beforeStep;  // looks at the modal view before a step
  edit::TEditState editing;          // what the hook remembers

  // Copied while the fixture is built, before a test can change the global table; TearDown puts it
  // back.
  std::map<std::string, sys::TPrinterTarget> savedPrinters = sys::PrinterTargets();

  void SetUp() override {
    editors.Dialog = edit::EditorDialogFor(editing);
    // The history outlives a fixture, so entries from another test would otherwise turn up in this
    // one's dialogs.
    ClearHistory();
    h.Driver.SetStarvedHandler([this] {
      // With the script used up there is nothing more to type. An unplanned box therefore gets no
      // keys from here.
      if (step >= script.size()) return false;
      // Runs before step moves on, so a hook that wants the first dialog tests for step 0.
      if (beforeStep) beforeStep();
      // Moves on before the check, so the failure message counts from 1.
      const TStep& s = script[step++];
      screens.push_back(h.Driver.ScreenText());
      // A wrong screen fails the test but the keys still go in, which lets the modal call go on to
      // its end.
      EXPECT_TRUE(h.Shows(s.Expect)) << "step " << step << " waits for \"" << s.Expect << "\"; screen:\n"
                                     << screens.back();
      h.Driver.PushText(s.Text);
      for (uint16_t k : s.Keys) h.Driver.PushKey(k);
      return true;
    });
  }
  void TearDown() override {
    sys::PrinterTargets() = savedPrinters;
    ClearHistory();
  }
  // Has to come before the call that opens the dialog, since that call does not return until the
  // conversation is over.
  void Script(std::vector<TStep> steps) {
    script = std::move(steps);
    step = 0;
    screens.clear();
  }
  // An editing window on the desktop holding text.
  TEditWindow* Window(const std::string& text) {
    // The desktop owns the window; the pointer handed back is good until Destroy or the end of the
    // harness.
    auto* w = h.App->Desktop->Insert(
        std::make_unique<TEditWindow>(editors, TRect(0, 0, 60, 15), "", 2, "Article", false));
    w->Editor->SetText(text);
    h.Run();
    return w;
  }
};

// Calls the hook's function directly, without an editor, once for each kind of question. The info
// pointer depends on the kind: a file name for the file errors, a point for the replace prompt,
// null where nothing is needed.
TEST_F(EditorDialogs, EveryKindIsAnsweredAsTheProgramWants) {
  std::string name = "/news/out.txt";
  TPoint at{10, 5};
  struct TCase {
    const char* what;
    uint16_t kind;
    void* info;
    std::vector<TStep> steps;  // empty: answered without a box
    uint16_t answer;
  };
  const TCase cases[] = {
      {"out of memory: no box, OK", edOutOfMemory, nullptr, {}, cmOK},
      {"read error, OK pressed", edReadError, &name, {{"Error reading data.", "", {kbEnter}}}, cmOK},
      {"write error names the file, Esc",
       edWriteError,
       &name,
       {{"Error writing file /news/out.txt.", "", {kbEsc}}},
       cmCancel},
      {"create error names the file",
       edCreateError,
       &name,
       {{"Error creating file /news/out.txt.", "", {kbEnter}}},
       cmOK},
      {"modified text is given up", edSaveModify, &name, {}, cmNo},
      {"untitled text is given up", edSaveUntitled, nullptr, {}, cmNo},
      {"search failed", edSearchFailed, nullptr, {{"Search string not found.", "", {kbEnter}}}, cmOK},
      {"replace is refused", edReplace, nullptr, {}, cmCancel},
      {"replace prompt is refused", edReplacePrompt, &at, {}, cmCancel},
  };
  for (const auto& c : cases) {
    Script(c.steps);
    // The out-of-memory row sets this flag, and left set it would fail the check in the rows after
    // it.
    editing.BufferOverflow = false;
    EXPECT_EQ(edit::AnswerEditorDialog(editing, c.kind, c.info), c.answer) << c.what;
    EXPECT_EQ(step, c.steps.size()) << c.what;
    // Every box is an error box.
    for (const auto& s : screens) EXPECT_NE(s.find(" Error "), std::string::npos) << c.what << "\n" << s;
    // Out of memory shows no box; the flag is how the caller learns of it.
    EXPECT_EQ(editing.BufferOverflow, c.kind == edOutOfMemory) << c.what;
    h.Run();
    EXPECT_FALSE(h.Shows(" Error ")) << c.what;
  }
}

// Pins the positions, texts and order of the controls. The order matters beyond looks, because it
// is also the order of the fields in the dialog's data record.
TEST_F(EditorDialogs, FindDialogLayout) {
  auto d = edit::CreateFindDialog();
  EXPECT_EQ(d->Title, "Find");
  EXPECT_EQ(d->Size, (TPoint{38, 12}));
  EXPECT_EQ(d->Options & ofCentered, ofCentered);
  const auto& kids = d->Children();
  // Frame first, then the controls in insertion order.
  std::vector<TView*> controls(kids.begin() + 1, kids.end());
  // Six without the frame, which is child 0 and was skipped above.
  ASSERT_EQ(controls.size(), 6u);
  auto* input = dynamic_cast<TInputLine*>(controls[0]);
  auto* label = dynamic_cast<TLabel*>(controls[1]);
  auto* history = dynamic_cast<THistory*>(controls[2]);
  auto* boxes = dynamic_cast<TCheckBoxes*>(controls[3]);
  auto* ok = dynamic_cast<TButton*>(controls[4]);
  auto* cancel = dynamic_cast<TButton*>(controls[5]);
  // A control of another type leaves a null pointer here, so the test has to stop before the
  // pointers are used.
  ASSERT_TRUE(input && label && history && boxes && ok && cancel);
  EXPECT_EQ(input->GetBounds(), TRect(3, 3, 32, 4));
  EXPECT_EQ(input->MaxLen, 80);
  EXPECT_EQ(label->GetBounds(), TRect(2, 2, 15, 3));
  EXPECT_EQ(label->Text, "~T~ext to find");
  EXPECT_EQ(label->Link, input);
  EXPECT_EQ(history->GetBounds(), TRect(32, 3, 35, 4));
  EXPECT_EQ(history->Link, input);
  EXPECT_EQ(history->HistoryId, 10);
  EXPECT_EQ(boxes->GetBounds(), TRect(3, 5, 35, 7));
  EXPECT_EQ(boxes->Strings, (std::vector<std::string>{"~C~ase sensitive", "~W~hole words only"}));
  EXPECT_EQ(ok->GetBounds(), TRect(14, 9, 24, 11));
  EXPECT_EQ(ok->Title, "O~K~");
  EXPECT_EQ(ok->Command, cmOK);
  // As the default button it takes Enter from the input line, which is how the scripts below close
  // the dialog.
  EXPECT_EQ(ok->Flags, bfDefault);
  EXPECT_EQ(cancel->GetBounds(), TRect(26, 9, 36, 11));
  EXPECT_EQ(cancel->Title, "Cancel");
  EXPECT_EQ(cancel->Command, cmCancel);
  // The input line has the focus although Cancel was inserted last, so typed text goes straight
  // into it.
  EXPECT_EQ(d->Current, input);
  // The record: the text with its length byte, then the option word.
  EXPECT_EQ(d->DataSize(), 81u + 2u);

  // Centred on the 80x23 desktop when it runs.
  Script({{" Find ", "", {kbEsc}}});
  // The dialog still belongs to d after the run, so its final position can be read below.
  EXPECT_EQ(h.App->Desktop->ExecView(d.get()), cmCancel);
  // (80 - 38) / 2 is 21, and (23 - 12) / 2 is 5 with the half dropped.
  EXPECT_EQ(d->Origin, (TPoint{21, 5}));
  for (const char* part : {"Text to find", "Case sensitive", "Whole words only", "OK", "Cancel"})
    EXPECT_NE(screens[0].find(part), std::string::npos) << part << "\n" << screens[0];
}

// The three candidates start at offsets 0 (inside "betamax"), 8 ("Beta") and 13 ("beta"). Whole
// words rules out 0 and case sensitivity rules out 8, so the offset found tells which options
// reached the search.
TEST_F(EditorDialogs, FindThroughTheEditorSelectsTheMatch) {
  const std::string text = "betamax Beta beta\r\nend";
  struct TCase {
    const char* what;
    std::vector<TStep> steps;
    bool selected;
    size_t start;
  };
  const TCase cases[] = {
      {"plain: inside a word, any case", {{" Find ", "beta", {kbEnter}}}, true, 0},
      {"whole words", {{" Find ", "beta", {kbAltW, kbEnter}}}, true, 8},
      {"whole words, case sensitive", {{" Find ", "beta", {kbAltW, kbAltC, kbEnter}}}, true, 13},
      {"case sensitive, no match: the box says so",
       {{" Find ", "BETA", {kbAltC, kbEnter}}, {"Search string not found.", "", {kbEnter}}},
       false,
       0},
      {"cancelled: nothing searched", {{" Find ", "end", {kbEsc}}}, false, 0},
  };
  for (const auto& c : cases) {
    TEditWindow* w = Window(text);
    // The share keeps the text and options of the last search, and they would fill in the next
    // row's dialog.
    editors.FindStr.clear();
    editors.Flags = efBackupFiles | efPromptOnReplace;
    Script(c.steps);
    w->Editor->ExecCommand(cmFind);
    // In the no-match row this is 2: the Find dialog and then the box saying so.
    EXPECT_EQ(step, c.steps.size()) << c.what;
    EXPECT_EQ(w->Editor->HasSelection(), c.selected) << c.what;
    if (c.selected) {
      EXPECT_EQ(w->Editor->SelStart(), c.start) << c.what;
      // "beta" is 4 characters long, so the match at 8 ends at 12.
      EXPECT_EQ(w->Editor->SelEnd(), c.start + 4) << c.what;
    }
    h.App->Desktop->Destroy(w);
  }

  // The editor keeps the last text and options; the next dialog shows them.
  TEditWindow* w = Window(text);
  editors.FindStr.clear();
  editors.Flags = efBackupFiles;
  Script({{" Find ", "beta", {kbAltW, kbEnter}}});
  w->Editor->ExecCommand(cmFind);
  EXPECT_EQ(editors.FindStr, "beta");
  // The mask leaves out efBackupFiles, which was set beforehand and is no search option.
  EXPECT_EQ(editors.Flags & (efCaseSensitive | efWholeWordsOnly), efWholeWordsOnly);
  std::string shownText;
  uint32_t shownOptions = 0;
  // Takes the place of the fixture's scripted handler for the rest of this test. Text already
  // captured means the dialog has been answered, so a second call gives up.
  h.Driver.SetStarvedHandler([&] {
    if (!shownText.empty()) return false;
    // While a dialog runs it is the top view, and its children hold the values offered to the
    // user.
    auto* d = dynamic_cast<TGroup*>(TView::TopView());
    for (TView* v : d->Children()) {
      if (auto* in = dynamic_cast<TInputLine*>(v)) shownText = in->Data;
      if (auto* cb = dynamic_cast<TCheckBoxes*>(v)) shownOptions = cb->Value;
    }
    // Enter with nothing typed accepts what the dialog offered, so the search below runs on the
    // remembered values alone.
    h.Driver.PushKey(kbEnter);
    return true;
  });
  // Back to the start, since a search from the first match could go on to the "beta" at 13.
  w->Editor->SetCurPtr(0);
  w->Editor->ExecCommand(cmFind);
  EXPECT_EQ(shownText, "beta");
  EXPECT_EQ(shownOptions & (efCaseSensitive | efWholeWordsOnly), efWholeWordsOnly);
  // Without the remembered whole-words option the match would be at 0.
  EXPECT_EQ(w->Editor->SelStart(), 8u);
  // The text went into the find history.
  EXPECT_EQ(HistoryStr(10, 0), "beta");
}

// Runs SaveAs through the name dialog and, for a file that exists, the replace question. Answering
// No still gives the editor the new name, but the file keeps its old contents, SaveAs returns
// false and the text stays marked as modified.
TEST_F(EditorDialogs, SaveAsWritesTheChosenFileAndAsksBeforeReplacing) {
  struct TCase {
    const char* what;
    std::vector<TStep> steps;
    bool saved;
    std::string file;      // the editor's file name afterwards
    std::string contents;  // of that file afterwards
    bool backup;           // exist.BAK made from the old file
  };
  const TCase cases[] = {
      {"a new name is written",
       {{"Save file as", "new.txt\r"}},
       true,
       tmp.File("new.txt"),
       "hello\r\n",
       false},
      {"an existing file answered No stays; the name is taken",
       {{"Save file as", "exist.txt\r"}, {"File exists.  Replace it?", "n"}},
       false,
       tmp.File("exist.txt"),
       "old",
       false},
      {"an existing file answered Yes is replaced and backed up",
       {{"Save file as", "exist.txt\r"}, {"File exists.  Replace it?", "", {kbEnter}}},
       true,
       tmp.File("exist.txt"),
       "hello\r\n",
       true},
      {"cancelled: nothing written", {{"Save file as", "cancel.txt", {kbEsc}}}, false, "", "", false},
  };
  for (const auto& c : cases) {
    // Written again for each row, because the Yes row replaces it and moves the old text to the
    // backup.
    WriteTestFile(tmp.File("exist.txt"), "old");
    std::filesystem::remove(tmp.File("exist.BAK"));
    TEditWindow* w = Window("hello\r\n");
    w->Editor->SetModified(true);
    // A remembered directory would decide where the dialog starts, and the cancelled row expects
    // that none was stored.
    editing.LastFileDir.clear();
    Script(c.steps);
    EXPECT_EQ(w->Editor->SaveAs(), c.saved) << c.what;
    EXPECT_EQ(step, c.steps.size()) << c.what;
    EXPECT_EQ(w->Editor->FileName, c.file) << c.what;
    if (!c.file.empty()) {
      EXPECT_EQ(ReadTestFile(c.file), c.contents) << c.what;
      // Holds after a No as well: the directory is remembered once a name is chosen, not only once
      // a file is written.
      EXPECT_EQ(editing.LastFileDir, tmp.Path()) << c.what;
    } else {
      EXPECT_TRUE(editing.LastFileDir.empty()) << c.what;
      EXPECT_FALSE(TestFileExists(tmp.File("cancel.txt"))) << c.what;
    }
    // Only a finished save clears the mark.
    EXPECT_EQ(w->Editor->Modified, !c.saved) << c.what;
    EXPECT_EQ(TestFileExists(tmp.File("exist.BAK")), c.backup) << c.what;
    if (c.backup) {
      EXPECT_EQ(ReadTestFile(tmp.File("exist.BAK")), "old");
    }
    // Choosing a file must not move the program's own directory.
    EXPECT_EQ(sys::CurrentDirectory(), tmp.Path()) << c.what;
    // The warning box says what it is.
    if (c.steps.size() > 1) {
      // Screen 0 is the name dialog, screen 1 the question about replacing.
      EXPECT_NE(screens[1].find(" Warning "), std::string::npos) << screens[1];
    }
    h.App->Desktop->Destroy(w);
  }
  // A name taken by something that cannot be read (here a link to nowhere)
  // is still asked about, and No leaves it alone.
  std::filesystem::create_symlink(tmp.File("nowhere"), tmp.File("link.txt"));
  TEditWindow* w = Window("hello\r\n");
  Script({{"Save file as", "link.txt\r"}, {"File exists.  Replace it?", "n"}});
  EXPECT_FALSE(w->Editor->SaveAs());
  EXPECT_EQ(step, 2u);
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.File("link.txt")));
  // Writing through the link would have created its target.
  EXPECT_FALSE(TestFileExists(tmp.File("nowhere")));
}

TEST_F(EditorDialogs, TheNextSaveDialogStartsWhereTheLastFileWent) {
  TEditWindow* w = Window("text\r\n");
  // The first save goes into sub/; the second, typed as a bare name, lands
  // there too, while the program's current directory never moves.
  ::mkdir(tmp.File("sub").c_str(), 0755);
  // The name carries a directory, so the dialog resolves it and the hook remembers sub/ and not
  // the directory it started from.
  Script({{"Save file as", "sub/first.txt\r"}});
  edit::SaveArticle(w);
  EXPECT_EQ(ReadTestFile(tmp.File("sub/first.txt")), "text\r\n");
  EXPECT_EQ(editing.LastFileDir, tmp.File("sub"));
  EXPECT_EQ(sys::CurrentDirectory(), tmp.Path());

  // The window took the first file's name; clearing it makes the save ask for a name again.
  w->Editor->FileName.clear();
  Script({{"Save file as", "second.txt\r"}});
  edit::SaveArticle(w);
  EXPECT_EQ(ReadTestFile(tmp.File("sub/second.txt")), "text\r\n");
  // A bare name is taken against the directory shown in the dialog, not the current one.
  EXPECT_FALSE(TestFileExists(tmp.File("second.txt")));
  EXPECT_EQ(sys::CurrentDirectory(), tmp.Path());
  // The dialog showed the directory it started in.
  EXPECT_NE(screens[0].find(tmp.File("sub")), std::string::npos) << screens[0];

  // A remembered directory that is gone is ignored: the dialog starts here.
  editing.LastFileDir = tmp.File("gone");
  w->Editor->FileName.clear();
  Script({{"Save file as", "third.txt\r"}});
  edit::SaveArticle(w);
  // Lands directly in the temporary directory, which is the current one.
  EXPECT_EQ(ReadTestFile(tmp.File("third.txt")), "text\r\n");
  EXPECT_EQ(sys::CurrentDirectory(), tmp.Path());
}

TEST_F(EditorDialogs, AFileThatCannotBeCreatedIsReportedAndTheTextStays) {
  TEditWindow* w = Window("keep me\r\n");
  w->Editor->SetModified(true);
  // The directory nodir does not exist, so creating the file fails after the name has been
  // accepted.
  const std::string target = tmp.File("nodir/x.txt");
  Script({{"Save file as", "nodir/x.txt\r"}, {"Error creating file", "", {kbEnter}}});
  EXPECT_FALSE(w->Editor->SaveAs());
  EXPECT_EQ(step, 2u);
  // The long name wraps onto a line of its own.
  EXPECT_NE(screens[1].find(target), std::string::npos) << screens[1];
  // The failed save costs the user nothing: text and mark are as before, and the save can be tried
  // again.
  EXPECT_EQ(w->Editor->Text(), "keep me\r\n");
  EXPECT_TRUE(w->Editor->Modified);
}

TEST_F(EditorDialogs, PrintSendsTheTextToTheChosenPrinter) {
  const std::string text = "> quoted\r\ntyped\r\n";
  // A reference to the global table, so the entries below are seen by the print code at once.
  auto& printers = sys::PrinterTargets();
  // Has to exist beforehand, because a missing device file is an error and is not created.
  WriteTestFile(tmp.File("lp0"), "");
  // A target is either a path to write to, as here, or an empty path with a command that is given
  // the text.
  printers["LPT1"] = {tmp.File("lp0"), {}};
  printers["LPT2"] = {tmp.File("missing/lp1"), {}};
  // The command false ends with a failure status, which stands for a spooler turning the job down.
  printers["LPT3"] = {"", {"false"}};
  // The command tee copies its input to the named file, so the test can read back what was
  // spooled.
  printers["PRN"] = {"", {"tee", tmp.File("spooled")}};
  struct TCase {
    const char* what;
    // Tab goes from Cancel to the list, each Down moves one printer on from PRN, and Enter
    // accepts: two Downs reach LPT2.
    std::vector<uint16_t> keys;  // in the print dialog, Cancel focused
    std::string printedTo;       // file expected to hold the text, or empty
    bool refused;                // "Could not access printer"
  };
  const TCase cases[] = {
      {"PRN through the spooler", {kbTab, kbEnter}, tmp.File("spooled"), false},
      {"LPT1, a device file", {kbTab, kbDown, kbEnter}, tmp.File("lp0"), false},
      {"LPT2 cannot be opened", {kbTab, kbDown, kbDown, kbEnter}, "", true},
      {"LPT3's spooler refuses the job", {kbTab, kbDown, kbDown, kbDown, kbEnter}, "", true},
      {"Cancel prints nothing", {kbSpace}, "", false},
      {"Esc prints nothing", {kbEsc}, "", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(tmp.File("spooled"));
    // Emptied for each row, so that any text in it comes from this row's print.
    WriteTestFile(tmp.File("lp0"), "");
    TEditWindow* w = Window(text);
    bool cancelFocused = false;
    TPoint origin;
    std::vector<TStep> steps{{"Choose a Printer", "", c.keys}};
    // A refused job brings up one more box, so the expected count goes from 1 to 2.
    if (c.refused) steps.push_back({"Could not access printer", "", {kbEnter}});
    Script(steps);
    // Refers to locals of this loop pass, and so has to be taken away before the pass ends.
    beforeStep = [&] {
      // Looks at the printer dialog only; the error box that may follow has its own focus and
      // position.
      if (step != 0) return;
      auto* d = dynamic_cast<TGroup*>(TView::TopView());
      auto* b = d ? dynamic_cast<TButton*>(d->Current) : nullptr;
      cancelFocused = b && b->Title == "~C~ancel";
      if (d) origin = d->Origin;
    };
    edit::PrintArticle(editing, w);
    EXPECT_EQ(step, steps.size()) << c.what;
    EXPECT_TRUE(cancelFocused) << c.what;
    EXPECT_EQ(origin, (TPoint{20, 7})) << c.what;
    for (const char* part : {" Print Article ", "PRN", "LPT1", "LPT2", "LPT3", "OK", "Cancel"})
      EXPECT_NE(screens[0].find(part), std::string::npos) << part << "\n" << screens[0];
    if (!c.printedTo.empty()) {
      EXPECT_EQ(ReadTestFile(c.printedTo), text) << c.what;
    }
    // In the other rows nothing may reach this file, so a job sent to the wrong printer shows up
    // here.
    if (c.printedTo != tmp.File("lp0")) {
      EXPECT_EQ(ReadTestFile(tmp.File("lp0")), "") << c.what;
    }
    if (c.printedTo.empty()) {
      EXPECT_FALSE(TestFileExists(tmp.File("spooled"))) << c.what;
    }
    // A missing device is never created.
    EXPECT_FALSE(TestFileExists(tmp.File("missing/lp1"))) << c.what;
    // Printing is no save: the window keeps its text, name and mark.
    EXPECT_FALSE(editing.PrintRequested) << c.what;
    EXPECT_EQ(w->Editor->Text(), text) << c.what;
    EXPECT_TRUE(w->Editor->FileName.empty()) << c.what;
    EXPECT_TRUE(editing.LastFileDir.empty()) << c.what;
    // The next row installs its own hook, and the save after the loop runs without one.
    beforeStep = nullptr;
    h.App->Desktop->Destroy(w);
  }

  // After a print the same request saves again.
  TEditWindow* w = Window(text);
  // The name dialog, not the printer list, has to come up: the print request must not carry over
  // into a save.
  Script({{"Save file as", "saved.txt\r"}});
  edit::SaveArticle(w);
  EXPECT_EQ(ReadTestFile(tmp.File("saved.txt")), text);
}

}  // namespace
