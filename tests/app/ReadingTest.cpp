/*
 * Opens article 57 from a test news server in the running application, then drives its window with
 * keys and commands. The fixture connects the session and puts the article on the screen before
 * each test. Input is only queued at first; it takes effect in H.Run, or in RunScript when dialogs
 * have to be answered on the way. The checks then look at the editor, the screen, the enabled
 * commands or the files written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/NewsApp.h"
#include "config/Commands.h"
#include "edit/EditorDialogs.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/NetTestSupport.h"
#include "support/ScreenScript.h"
#include "sys/Printer.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"
#include "ui/editor/Editor.h"

// The reading window in the whole application: what the keys do in a
// read-only article, and saving and printing it.
namespace {

using namespace ui;
using testing_support::ReadTestFile;
using testing_support::TAppHarness;
using testing_support::TestFileExists;
using testing_support::WriteTestFile;

// A stand-in for the printer spooler: an "lp" first on PATH that writes
// what it is given to a file. PATH is put back afterwards.
class TStandInLp {
 public:
  // Dir has to exist already. The script creates Output when it is run, so a test can take the
  // absence of that file as proof that nothing was printed.
  explicit TStandInLp(const std::string& Dir) : Output(Dir + "/printed") {
    const std::string Bin = Dir + "/bin";
    mkdir(Bin.c_str(), 0755);
    WriteTestFile(Bin + "/lp", "#!/bin/sh\ncat > '" + Output + "'\n");
    // The script needs the execute bit, or the search along PATH would not run it.
    chmod((Bin + "/lp").c_str(), 0755);
    const char* Path = std::getenv("PATH");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    SavedPath = Path ? Path : "";
    // In front, so this lp is found before a real one; the rest of PATH stays, as the script
    // itself needs cat.
    setenv("PATH", (Bin + ":" + SavedPath).c_str(), 1);
  }
  ~TStandInLp() { setenv("PATH", SavedPath.c_str(), 1); }
  std::string Output;

 private:
  std::string SavedPath;
};

// Members are made in this order and destroyed in reverse: the peer is there before the
// application and outlives it, and Dialogs can refer to the driver of H. SavedPrinters is filled
// before a test can change the table.
struct Reading : testing::Test {
  nettest::TNntpPeer Peer{"article"};
  TAppHarness H;
  testing_support::TScreenScript Dialogs{H.Driver};
  std::map<std::string, sys::TPrinterTarget> SavedPrinters = sys::PrinterTargets();

  // The peer's address is stored before Start, so that the session connects to it. A failed ASSERT
  // here keeps the test body from running, which is why the bodies use Window() without checking
  // it first.
  void SetUp() override {
    ASSERT_TRUE(Peer.Started);
    H.WriteCompleteParams(Peer.Server());
    H.Start();
    H.Driver.PushKey(kbCtrlHome);
    H.Run();
    ASSERT_TRUE(H.State().Session.Connected);
    ASSERT_TRUE(news::LoadArticle(H.State(), 57, " 57 Article 57", H.App->Editing()));
    H.Run();
    ASSERT_NE(Window(), nullptr);
  }
  // PrinterTargets gives access to a table shared by the process, so it is put back for the tests
  // that follow.
  void TearDown() override { sys::PrinterTargets() = SavedPrinters; }
  // Null once the window is closed; Editor and Whole go through it and may be used only while it
  // is open.
  news::TArticleWindow* Window() const { return H.State().Reading.CurrentArticleWindow; }
  TFileEditor* Editor() const { return Window()->Editor; }
  // The article as read, all headers included.
  std::string Whole() const { return Window()->WholeText(); }
  // Runs what is queued with a script of modal steps.
  void RunScript(std::vector<testing_support::TScreenScript::TStep> Script) {
    // The steps are set before Run because a dialog opened by the queued input is answered while
    // Run is still going. Steps left over mean that an expected dialog did not come up.
    Dialogs.Set(std::move(Script));
    H.Run();
    EXPECT_TRUE(Dialogs.Done()) << "every step was taken";
  }
};

TEST_F(Reading, TheStatusLineOffersTheReadingKeys) {
  const std::string Status = H.StatusRow();
  for (const char* Key : {"F3 Close", "Alt-F Follow-Up", "Alt-N Read Next", "F6 Next Unread"})
    EXPECT_NE(Status.find(Key), std::string::npos) << Key << " in " << Status;
  EXPECT_TRUE(H.Shows(" 57 Article 57 "));
  EXPECT_TRUE(H.Shows("Subject: Article 57"));
}

// The text is taken once and each case is compared with it, with no reset in between. The tone
// tells the keys that beep from those that pass in silence.
TEST_F(Reading, KeysThatWouldChangeTheTextBeepOrDoNothing) {
  const std::string Text = Editor()->Text();
  struct TCase {
    const char* What;
    uint16_t Key;
    uint16_t Shift;
    bool Tone;
  };
  const TCase Cases[] = {
      {"a typed letter", 'x', 0, true},
      {"a typed blank", ' ', 0, true},
      {"Tab", kbTab, 0, true},
      {"Enter", kbEnter, 0, false},
      {"Backspace", kbBack, 0, false},
      {"Del", kbDel, 0, false},
      {"Ctrl-Y deletes a line elsewhere", 0x19, 0, false},
      {"Shift-Del cuts elsewhere", kbShiftDel, 0, false},
      {"Shift-Ins pastes elsewhere", kbShiftIns, 0, false},
      {"Ctrl-Del clears elsewhere", kbCtrlDel, 0, false},
  };
  // Something to cut, clear or paste over, and something in the clipboard.
  H.Driver.PushKey(kbRight, kbShift);
  H.Driver.PushKey(kbCtrlIns);
  H.Run();
  ASSERT_TRUE(H.State().Editors.Clipboard->HasSelection());
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Tones pile up in the driver; cleared here, the list holds those of this case alone.
    H.Driver.ClearTones();
    H.Driver.PushKey(Case.Key, Case.Shift);
    H.Run();
    EXPECT_EQ(Editor()->Text(), Text);
    EXPECT_FALSE(Editor()->Modified);
    if (Case.Tone) {
      EXPECT_EQ(H.Driver.Tones(), (std::vector<std::pair<int, int>>{{300, 50}}));
    } else {
      EXPECT_TRUE(H.Driver.Tones().empty());
    }
  }
  // Commands follow the same rule as keys: those that change text are off, while copying and
  // searching, which only read it, stay on.
  for (uint16_t Off : {cmCut, cmPaste, cmClear, cmReplace, cmUndo})
    EXPECT_FALSE(TView::CommandEnabled(Off)) << Off;
  for (uint16_t On : {cmCopy, cmFind, cmSearchAgain}) EXPECT_TRUE(TView::CommandEnabled(On)) << On;
}

TEST_F(Reading, ShiftArrowsSelectAndCtrlInsCopies) {
  // The cursor begins at the top of the article, so four steps take in the first word of its first
  // header.
  for (int I = 0; I < 4; ++I) H.Driver.PushKey(kbRight, kbShift);
  H.Run();
  EXPECT_EQ(Editor()->GetText(Editor()->SelStart(), Editor()->SelEnd()), "From");
  H.Driver.PushKey(kbCtrlIns);
  H.Run();
  const ui::TEditor* clip = H.State().Editors.Clipboard;
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetText(clip->SelStart(), clip->SelEnd()), "From");
  EXPECT_FALSE(Editor()->Modified);
}

TEST_F(Reading, SearchAndSearchAgainFindTheText) {
  H.Driver.PushCommand(cmFind);
  RunScript({{"Text to find", "line\r"}});
  EXPECT_EQ(Editor()->GetText(Editor()->SelStart(), Editor()->SelEnd()), "line");
  // Taken from the start of the line to the end of the match, the text shows which of the lines
  // containing "line" was found.
  const std::string Before = Editor()->GetText(Editor()->LineStart(Editor()->SelStart()), Editor()->SelEnd());
  EXPECT_EQ(Before, "First body line");
  // Searching again has to go on behind the present match. Finding the same place once more would
  // give "First body line" and not ".A line".
  H.Driver.PushKey(kbF5);
  H.Run();
  EXPECT_EQ(Editor()->GetText(Editor()->LineStart(Editor()->SelStart()), Editor()->SelEnd()), ".A line");
  // A search without a hit raises a second dialog, so the script needs a step for each of the two.
  H.Driver.PushCommand(cmFind);
  RunScript({{"Text to find", "nowhere to be found\r"}, {"Search string not found.", "", {kbEnter}}});
  EXPECT_FALSE(Editor()->Modified);
}

TEST_F(Reading, AltTwoSelectsTheWindowAndF3ClosesIt) {
  H.Driver.PushKey(kbAlt1);
  H.Run();
  EXPECT_NE(H.App->Desktop->Current, Window());
  H.Driver.PushKey(kbAlt2);
  H.Run();
  EXPECT_EQ(H.App->Desktop->Current, Window());
  H.Driver.PushKey(kbF3);
  H.Run();
  // Window() reads the session's state and not the desktop, so null shows that closing the window
  // cleared the pointer there as well.
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(H.State().Reading.ArticleWindowOpen);
  EXPECT_FALSE(TView::CommandEnabled(config::cmSaveArticle));
  EXPECT_FALSE(TView::CommandEnabled(cmFind)) << "the editor took its commands along";
}

TEST_F(Reading, SaveWritesTheWindowsTextAndKeepsTheOldFileAsBackup) {
  const std::string Name = H.Dir.File("ARTICLE.TXT");
  H.Driver.PushKey(kbAltV);
  // The \r after the name accepts the dialog.
  RunScript({{"Save file as", Name + "\r"}});
  EXPECT_EQ(ReadTestFile(Name), Whole()) << "the whole article, not its view, with its trailing lines";
  EXPECT_NE(Whole().find("\r\n.A line that began with a dot.\r\n"), std::string::npos);
  EXPECT_NE(Whole().find("Path: "), std::string::npos) << "hidden headers are saved too";
  EXPECT_FALSE(Editor()->Modified);
  EXPECT_EQ(Window()->GetTitle(80), " 57 Article 57") << "the window keeps its title";
  EXPECT_EQ(H.App->Editing().LastFileDir, H.Dir.Path());

  // Again under the same name: the question, then the old file as the
  // backup.
  WriteTestFile(Name, "older text");
  H.Driver.PushKey(kbAltV);
  // A bare \r accepts the name the dialog offers, which is the one used before; Alt-Y then agrees
  // to replace the file.
  RunScript({{"Save file as", "\r"}, {"File exists.  Replace it?", "", {kbAltY}}});
  EXPECT_EQ(ReadTestFile(Name), Whole());
  EXPECT_EQ(ReadTestFile(H.Dir.File("ARTICLE.BAK")), "older text");
}

TEST_F(Reading, PrintSendsExactlyTheTextAndCancelPrintsNothing) {
  TStandInLp Lp(H.Dir.Path());
  // Cancel has the focus when the dialog opens.
  H.Driver.PushCommand(config::cmPrintArticle);
  RunScript({{"Choose a Printer", "", {kbEnter}}});
  EXPECT_FALSE(TestFileExists(Lp.Output));
  EXPECT_FALSE(H.App->Editing().PrintRequested);

  H.Driver.PushCommand(config::cmPrintArticle);
  // Alt-O accepts the printer already chosen in the dialog, and its output arrives at the script
  // through lp.
  RunScript({{"Choose a Printer", "", {kbAltO}}});
  ASSERT_TRUE(TestFileExists(Lp.Output));
  EXPECT_EQ(ReadTestFile(Lp.Output), Whole());
  EXPECT_FALSE(H.App->Editing().PrintRequested);
  EXPECT_EQ(Editor()->FileName, "") << "printing saves nothing";
}

TEST_F(Reading, APrinterThatCannotBeOpenedIsReported) {
  // The test needs a printer device that cannot be opened. Where /dev/lp0 exists the result would
  // depend on the machine, so the test is skipped.
  struct stat St {};
  if (stat("/dev/lp0", &St) == 0) GTEST_SKIP() << "/dev/lp0 exists on this machine";
  // PRN would work, so only LPT1 (its hot key "1") can fail.
  TStandInLp Lp(H.Dir.Path());
  H.Driver.PushCommand(config::cmPrintArticle);
  // The typed 1 picks LPT1 before Alt-O accepts; the second step answers the error box.
  RunScript({{"Choose a Printer", "1", {kbAltO}}, {"Could not access printer", "", {kbEnter}}});
  // A failed device must not turn into a print through lp, and the article stays open.
  EXPECT_FALSE(TestFileExists(Lp.Output));
  EXPECT_NE(Window(), nullptr);
}

}  // namespace
