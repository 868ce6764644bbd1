#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "support/TempDir.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/FileList.h"
#include "ui/widgets/HistoryList.h"
#include "ui/widgets/InputLine.h"

using namespace ui;
using testing_support::TTempDir;
using testing_support::TUiHarness;
using testing_support::WriteTestFile;

namespace {

// A temporary directory (the current one) holding two files that the
// wildcard "*.txt" lets through, one it does not, and a directory with a
// file inside:
//   ..  sub/  a.txt  b.txt  c.doc       sub: ..  inner.txt
struct FileDialog : ::testing::Test {
  TTempDir tmp;
  TUiHarness h;
  bool handled = false;  // the starved handler runs its step once
  void SetUp() override {
    ClearHistory();
    WriteTestFile(tmp.File("a.txt"), "a");
    WriteTestFile(tmp.File("b.txt"), "b");
    WriteTestFile(tmp.File("c.doc"), "c");
    ::mkdir(tmp.File("sub").c_str(), 0755);
    WriteTestFile(tmp.File("sub/inner.txt"), "i");
  }
  void TearDown() override { ClearHistory(); }
  std::unique_ptr<TFileDialog> Make(const char* wildcard = "*.*") {
    return std::make_unique<TFileDialog>(wildcard, "Save file as", "~N~ame", fdOKButton, 101);
  }
  std::vector<std::string> Shown(TFileDialog& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.FileList->Range; ++i) out.push_back(d.FileList->GetText(i, 255));
    return out;
  }
};

TEST_F(FileDialog, ATypedNameComesBackAsAFullPath) {
  struct TCase {
    const char* typed;
    std::string full;
  };
  const TCase cases[] = {
      {"new.txt", tmp.File("new.txt")},             // relative to the directory shown
      {"sub/../other.txt", tmp.File("other.txt")},  // ".." resolved
      {"  spaced.txt ", tmp.File("spaced.txt")},    // surrounding blanks dropped
      {"/etc/absolute", "/etc/absolute"},           // absolute names stay
      {"~/x", tmp.File("~/x")},                     // "~" is an ordinary name
  };
  for (const auto& c : cases) {
    auto d = Make();
    h.Driver.PushText(c.typed);
    h.Driver.PushKey(kbEnter);
    EXPECT_EQ(h.App->Desktop->ExecView(d.get()), cmOK) << c.typed;
    EXPECT_EQ(d->GetFileName(), c.full) << c.typed;
  }
  // The full name went into history list 101, newest first.
  EXPECT_EQ(HistoryStr(101, 0), tmp.File("~/x"));
  EXPECT_EQ(HistoryCount(101), 5);

  // Without an OK button, Enter still accepts the name.
  TFileDialog plain("*.*", "Open", "~N~ame", 0, 5);
  h.Driver.PushText("plain.txt\r");
  EXPECT_EQ(h.App->Desktop->ExecView(&plain), cmOK);
  EXPECT_EQ(plain.GetFileName(), tmp.File("plain.txt"));
}

TEST_F(FileDialog, APickedNameComesBackAsAFullPathAlsoFromASubdirectory) {
  auto d = Make();
  EXPECT_EQ(Shown(*d), (std::vector<std::string>{"..", "sub/", "a.txt", "b.txt", "c.doc"}));
  // Tab to the list, down to b.txt: the input line follows; Enter takes it.
  h.Driver.PushKey(kbTab);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbDown);
  h.Driver.SetStarvedHandler([&] {
    if (std::exchange(handled, true)) return false;
    EXPECT_EQ(d->FileName->Data, "b.txt");
    h.Driver.PushKey(kbEnter);
    return true;
  });
  EXPECT_EQ(h.App->Desktop->ExecView(d.get()), cmOK);
  EXPECT_EQ(d->GetFileName(), tmp.File("b.txt"));
  EXPECT_EQ(d->Origin, (TPoint{15, 1}));  // run lent, it was still centred on the desktop

  // Enter on sub/ enters it; a double click on a file there chooses it.
  handled = false;
  auto d2 = Make();
  h.Driver.PushKey(kbTab);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbEnter);
  h.Driver.SetStarvedHandler([&] {
    if (std::exchange(handled, true)) return false;
    EXPECT_EQ(d2->Directory(), tmp.File("sub"));
    EXPECT_EQ(Shown(*d2), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_TRUE(h.Shows("inner.txt"));
    // The list's second row on the screen.
    TPoint row2 = d2->FileList->MakeGlobal({2, 1});
    h.Driver.PushClick(row2);
    h.Driver.PushClick(row2, true);
    return true;
  });
  EXPECT_EQ(h.App->Desktop->ExecView(d2.get()), cmOK);
  EXPECT_EQ(d2->GetFileName(), tmp.File("sub/inner.txt"));
}

TEST_F(FileDialog, TheSaveAndPasteDialogsShareHistoryList101) {
  auto save = Make();
  h.Driver.PushText("sub/inner.txt\r");
  ASSERT_EQ(h.App->Desktop->ExecView(save.get()), cmOK);

  // In the paste dialog, Down in the name field drops the list down; the
  // save dialog's full name is there to take.
  TFileDialog paste("*.*", "Paste File", "~N~ame", fdOKButton, 101);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbEnter);  // picks the entry
  h.Driver.PushKey(kbEnter);  // accepts the dialog
  ASSERT_EQ(h.App->Desktop->ExecView(&paste), cmOK);
  EXPECT_EQ(paste.GetFileName(), tmp.File("sub/inner.txt"));
}

TEST_F(FileDialog, TheWildcardFiltersFilesIgnoringCaseAndCanBeTypedIn) {
  WriteTestFile(tmp.File("D.TXT"), "d");
  auto d = Make("*.txt");
  EXPECT_EQ(Shown(*d), (std::vector<std::string>{"..", "sub/", "a.txt", "b.txt", "D.TXT"}));
  EXPECT_EQ(d->InfoText(), tmp.File("*.txt"));
  // Typing another wildcard changes the filter and keeps the dialog open.
  h.Driver.PushText("*.doc\r");
  h.Driver.SetStarvedHandler([&] {
    if (std::exchange(handled, true)) return false;
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"..", "sub/", "c.doc"}));
    EXPECT_EQ(d->WildCard, "*.doc");
    h.Driver.PushKey(kbEsc);
    return true;
  });
  EXPECT_EQ(h.App->Desktop->ExecView(d.get()), cmCancel);
  EXPECT_EQ(HistoryCount(101), 0);  // nothing recorded on Cancel
}

TEST_F(FileDialog, ADirectoryThatCannotBeReadGivesAMessageAndKeepsTheList) {
  auto d = Make();
  h.App->Desktop->Insert(std::move(d));
  auto* dlg = static_cast<TFileDialog*>(h.App->Desktop->Current);
  EXPECT_FALSE(dlg->ChangeDir(tmp.File("missing")));
  EXPECT_EQ(dlg->Directory(), tmp.Path());
  EXPECT_EQ(dlg->FileList->Range, 5);
  h.Run();
  EXPECT_TRUE(h.Shows("Cannot read")) << h.Driver.ScreenText();
  EXPECT_FALSE(dlg->ChangeDir(tmp.File("a.txt")));
}

TEST_F(FileDialog, NamesWithControlCharactersShowAsGlyphsAndComeBackUnchanged) {
  WriteTestFile(tmp.File("e\x01\x1b[31m.txt"), "e");
  auto d = Make("e*");
  ASSERT_EQ(d->FileList->Range, 3);
  h.Driver.PushKey(kbTab);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbDown);
  h.Driver.SetStarvedHandler([&] {
    if (std::exchange(handled, true)) return false;
    EXPECT_TRUE(h.Shows("e\u263A\u2190[31m.txt"));
    h.Driver.PushKey(kbEnter);
    return true;
  });
  EXPECT_EQ(h.App->Desktop->ExecView(d.get()), cmOK);
  EXPECT_EQ(d->GetFileName(), tmp.File("e\x01\x1b[31m.txt"));
}

}  // namespace
