/*
 * Checks how a file editor saves, loads and closes, using real files in a temporary directory.
 * Each test makes an editor over the share of a scripted hook, puts text into it and calls SaveAs,
 * Save, LoadFile or Valid. It then compares the files, the Modified flag and the questions the
 * hook recorded. The hook is declared before the editor so that it outlives it. Bare names such as
 * NOTES.TXT resolve inside the temporary directory, so that directory has to exist before an
 * editor is given one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "support/TempDir.h"
#include "sys/AtomicFile.h"
#include "ui/editor/FileEditor.h"

using namespace ui;
using testing_support::ReadTestFile;
using testing_support::TEditorHook;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

std::unique_ptr<TFileEditor> MakeFileEditor(TEditorShare& share, const std::string& name = {}) {
  return std::make_unique<TFileEditor>(share, TRect(0, 0, 40, 10), nullptr, nullptr, nullptr, name);
}

// A hook that answers save-as with a fixed name.
TEditorHook::TAnswer SaveAsName(std::string name, uint16_t answer = cmOK) {
  // Both values are captured by copy because the closure outlives this call. For edSaveAs, info
  // points to a std::string that is overwritten in place, and this happens whatever the answer is,
  // so even a cmCancel script hands over the name.
  return [name, answer](uint16_t kind, void* info) -> uint16_t {
    if (kind == edSaveAs) *static_cast<std::string*>(info) = name;
    return answer;
  };
}

TEST(FileEditorSave, SaveAsKeepsTheOldFileAsBak) {
  TTempDir dir;
  TEditorHook hook(SaveAsName("NOTES.TXT"));
  WriteTestFile(dir.File("NOTES.TXT"), "old text\r\n");
  WriteTestFile(dir.File("NOTES.BAK"), "older backup\r\n");
  auto e = MakeFileEditor(hook.Share);
  // The editor has no name yet and has not read NOTES.TXT, so the "old text" expected in the
  // backup can only come from the file on disk.
  e->InsertText("new text\r\nsecond line", false);
  ASSERT_TRUE(e->SaveAs());
  EXPECT_EQ(hook.Kinds, std::vector<uint16_t>{edSaveAs});
  EXPECT_EQ(e->FileName, dir.File("NOTES.TXT"));  // expanded to a full path
  EXPECT_EQ(ReadTestFile(dir.File("NOTES.TXT")), "new text\r\nsecond line");
  EXPECT_EQ(ReadTestFile(dir.File("NOTES.BAK")), "old text\r\n");
  EXPECT_FALSE(e->Modified);

  // Saving again keeps the previous save as the backup.
  e->InsertText("!", false);
  // The insert left the cursor after the text, so "!" lands at the end. The backup now has to hold
  // the first save, which shows that one generation is kept and "old text" is gone.
  ASSERT_TRUE(e->Save());
  EXPECT_EQ(ReadTestFile(dir.File("NOTES.BAK")), "new text\r\nsecond line");
  EXPECT_EQ(ReadTestFile(dir.File("NOTES.TXT")), "new text\r\nsecond line!");
  EXPECT_EQ(hook.Count(edSaveAs), 1);  // the name was known

  // A name without an extension gets one.
  EXPECT_EQ(TFileEditor::BackupName("/x/README"), "/x/README.BAK");
  // Only what follows the last dot is replaced: a.b.c becomes a.b.BAK, and the dot in the
  // directory x.d stays.
  EXPECT_EQ(TFileEditor::BackupName("/x.d/a.b.c"), "/x.d/a.b.BAK");
}

TEST(FileEditorSave, CancelOrAFailedCreateWritesNothing) {
  TTempDir dir;
  {
    // Cancelled: nothing written, but a name the hook already took stays.
    TEditorHook hook(SaveAsName(dir.File("A.TXT"), cmCancel));
    auto e = MakeFileEditor(hook.Share);
    e->InsertText("text", false);
    EXPECT_FALSE(e->SaveAs());
    EXPECT_FALSE(TestFileExists(dir.File("A.TXT")));
    EXPECT_EQ(e->FileName, dir.File("A.TXT"));
    EXPECT_TRUE(e->Modified);
  }
  {
    TEditorHook hook(SaveAsName(dir.File("missing/B.TXT")));
    auto e = MakeFileEditor(hook.Share);
    e->InsertText("text", false);
    std::string reported;
    // This replaces the first script before any question is put, so that the path passed with
    // edCreateError can be caught as well. Kinds goes on recording, since only the answer changes.
    hook.Answer([&](uint16_t kind, void* info) -> uint16_t {
      if (kind == edSaveAs) *static_cast<std::string*>(info) = dir.File("missing/B.TXT");
      if (kind == edCreateError) reported = *static_cast<const std::string*>(info);
      return cmOK;
    });
    EXPECT_FALSE(e->SaveAs());
    EXPECT_EQ(hook.Kinds, (std::vector<uint16_t>{edSaveAs, edCreateError}));
    EXPECT_EQ(reported, dir.File("missing/B.TXT"));
    EXPECT_TRUE(e->Modified);
    EXPECT_EQ(e->Text(), "text");
  }
}

TEST(FileEditorSave, KeepsPermissionsRefusesPipesAndNeverLeavesACutShortFile) {
  TTempDir dir;
  // One hook serves all the blocks below, so its counts add up: edCreateError stays at 1 after the
  // pipe, while edWriteError goes to 1 and then 2. A block added in between would shift the later
  // numbers.
  TEditorHook hook([](uint16_t, void*) -> uint16_t { return cmOK; });
  {
    // A private file stays private after a save (and its backup holds the old text).
    WriteTestFile(dir.File("PRIVATE.TXT"), "old");
    ASSERT_EQ(chmod(dir.File("PRIVATE.TXT").c_str(), 0600), 0);
    auto e = MakeFileEditor(hook.Share, dir.File("PRIVATE.TXT"));
    e->InsertText("new", false);
    ASSERT_TRUE(e->Save());
    struct stat st {};
    ASSERT_EQ(stat(dir.File("PRIVATE.TXT").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadTestFile(dir.File("PRIVATE.BAK")), "old");
  }
  {
    // A named pipe is refused at once instead of blocking the program.
    ASSERT_EQ(mkfifo(dir.File("PIPE").c_str(), 0600), 0);
    // An editor made with a name loads at once, so both this line and Save meet the pipe. Either
    // would hang the test if it waited for the other end to open.
    auto e = MakeFileEditor(hook.Share, dir.File("PIPE"));
    e->InsertText("text", false);
    EXPECT_FALSE(e->Save());
    EXPECT_EQ(hook.Count(edCreateError), 1);
    EXPECT_TRUE(e->Modified);
  }
  {
    // Without backups, a write that fails part-way keeps the old file whole.
    const uint16_t savedFlags = hook.Share.Flags;
    hook.Share.Flags &= static_cast<uint16_t>(~efBackupFiles);
    WriteTestFile(dir.File("KEEP.TXT"), "the old text");
    // Every write fails as on a full disk until the function is reset. The check on Save below is
    // an EXPECT because a failing ASSERT would return early and leave the replacement in place for
    // later tests.
    sys::SetAtomicWriteFunction([](int, const void*, std::size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    });
    auto e = MakeFileEditor(hook.Share, dir.File("KEEP.TXT"));
    e->InsertText("new", false);
    EXPECT_FALSE(e->Save());
    sys::SetAtomicWriteFunction(nullptr);
    hook.Share.Flags = savedFlags;
    EXPECT_EQ(hook.Count(edWriteError), 1);
    EXPECT_EQ(ReadTestFile(dir.File("KEEP.TXT")), "the old text");
  }
  {
    // A new file that fails part-way is a write error too, and leaves nothing.
    sys::SetAtomicWriteFunction([](int, const void*, std::size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    });
    auto e = MakeFileEditor(hook.Share, dir.File("NEW.TXT"));
    e->InsertText("new", false);
    EXPECT_FALSE(e->Save());
    sys::SetAtomicWriteFunction(nullptr);
    EXPECT_EQ(hook.Count(edWriteError), 2);
    EXPECT_EQ(hook.Count(edCreateError), 1) << "only the pipe's";
    EXPECT_FALSE(TestFileExists(dir.File("NEW.TXT")));
    // Matching by prefix also finds a leftover temporary file whose name starts with the target's.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_EQ(entry.path().filename().string().rfind("NEW.TXT", 0), std::string::npos) << entry.path();
  }
}

TEST(FileEditorLoad, ReplacesTheWholeTextOrReportsWhyNot) {
  TTempDir dir;
  const size_t max = TEditorReserve::MaxBufferSize;
  WriteTestFile(dir.File("crlf.txt"), "one\r\ntwo\r\n");
  WriteTestFile(dir.File("unix.txt"), "one\ntwo\n");
  WriteTestFile(dir.File("full.txt"), std::string(max, 'x'));
  WriteTestFile(dir.File("big.txt"), std::string(max + 1, 'x'));
  // On disk this is exactly max bytes, so a check of the file size alone would accept it. With the
  // CR it comes to max + 1.
  WriteTestFile(dir.File("grows.txt"), std::string(max - 1, 'x') + "\n");  // one byte more once CR is added
  ::mkdir(dir.File("adir").c_str(), 0755);
  struct TCase {
    const char* file;
    bool valid;
    std::string text;
    std::vector<uint16_t> kinds;
  };
  const TCase cases[] = {
      {"crlf.txt", true, "one\r\ntwo\r\n", {}},       // bytes as they are
      {"unix.txt", true, "one\r\ntwo\r\n", {}},       // bare LF line ends become CR LF
      {"nosuch.txt", true, "", {}},                   // a missing file is an empty text
      {"full.txt", true, std::string(max, 'x'), {}},  // exactly the limit
      {"big.txt", false, "", {edOutOfMemory}},        // past the limit: no message, not valid
      {"grows.txt", false, "", {edOutOfMemory}},      //
      {"adir", false, "", {edReadError}},             // cannot be read
  };
  for (const auto& c : cases) {
    TEditorHook hook;
    auto e = MakeFileEditor(hook.Share);
    // Earlier text makes the editor modified and moves the cursor, so the checks below show that a
    // load clears all of it, even one that fails.
    e->InsertText("previous", false);
    e->FileName = dir.File(c.file);
    EXPECT_EQ(e->LoadFile(), c.valid) << c.file;
    EXPECT_EQ(e->Valid(cmValid), c.valid) << c.file;
    // A plain comparison, since EXPECT_EQ would print texts of up to max bytes on a failure.
    EXPECT_TRUE(e->Text() == c.text) << c.file;
    EXPECT_EQ(hook.Kinds, c.kinds) << c.file;
    EXPECT_FALSE(e->Modified) << c.file;
    EXPECT_EQ(e->CurPtr(), 0u) << c.file;
  }
  // Made with a name, it loads at once.
  TEditorHook hook;
  auto e = MakeFileEditor(hook.Share, "crlf.txt");
  EXPECT_EQ(e->FileName, dir.File("crlf.txt"));
  EXPECT_EQ(e->Text(), "one\r\ntwo\r\n");
  // Two line ends make three lines: the empty one after the last CR LF counts.
  EXPECT_EQ(e->LineCount(), 3);
}

TEST(FileEditorClose, AsksAboutUnsavedTextThroughTheHook) {
  TTempDir dir;
  struct TCase {
    const char* what;
    std::string name;
    uint16_t answer;
    uint16_t expectedKind;
    bool closes;
  };
  const TCase cases[] = {
      {"untitled, No discards", "", cmNo, edSaveUntitled, true},
      {"named, No discards", "C.TXT", cmNo, edSaveModify, true},
      {"named, Yes saves", "C.TXT", cmYes, edSaveModify, true},
      {"named, Cancel keeps it open", "C.TXT", cmCancel, edSaveModify, false},
  };
  for (const auto& c : cases) {
    TEditorHook hook([&](uint16_t, void*) -> uint16_t { return c.answer; });
    auto e = MakeFileEditor(hook.Share);
    // Setting FileName directly loads nothing; it only decides which of the two questions is
    // asked.
    if (!c.name.empty()) e->FileName = dir.File(c.name);
    e->InsertText("unsaved", false);
    EXPECT_EQ(e->Valid(cmClose), c.closes) << c.what;
    ASSERT_FALSE(hook.Kinds.empty()) << c.what;
    EXPECT_EQ(hook.Kinds[0], c.expectedKind) << c.what;
    if (c.answer == cmYes) {
      EXPECT_EQ(ReadTestFile(dir.File(c.name)), "unsaved") << c.what;
    }
  }
  // Nothing to save: no question.
  TEditorHook hook;
  auto e = MakeFileEditor(hook.Share);
  // A hook without a script answers cmCancel, so an unexpected question would make Valid fail here
  // too.
  EXPECT_TRUE(e->Valid(cmClose));
  EXPECT_TRUE(hook.Kinds.empty());
}

}  // namespace
