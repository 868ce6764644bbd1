#include "ui/editor/FileEditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "sys/AtomicFile.h"
#include "ui/core/Group.h"

namespace ui {
namespace {

enum class TReadResult { Ok, NotOpened, TooLarge, Failed };

// Reads a regular file of at most max bytes. Opening does not wait (a FIFO
// or a device would otherwise hang the program).
TReadResult ReadWholeFile(const std::string& name, std::string& out, size_t max) {
  out.clear();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return TReadResult::NotOpened;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TReadResult::Failed;
  }
  char chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return TReadResult::Failed;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
    if (out.size() > max) {
      ::close(fd);
      return TReadResult::TooLarge;
    }
  }
  ::close(fd);
  return TReadResult::Ok;
}

// A lone LF (a Unix text file) becomes CR LF; everything else stays.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

TFileEditor::TFileEditor(TEditorShare& share, const TRect& bounds, TScrollBar* hScrollBar,
                         TScrollBar* vScrollBar, TIndicator* indicator, std::string fileName)
    : TEditor(share, bounds, hScrollBar, vScrollBar, indicator) {
  if (!fileName.empty()) {
    FileName = ExpandName(fileName);
    LoadFile();
  }
}

std::string TFileEditor::ExpandName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(fileName, ec);
  if (ec) return fileName;
  return p.lexically_normal().string();
}

std::string TFileEditor::BackupName(const std::string& fileName) {
  std::filesystem::path p(fileName);
  p.replace_extension(".BAK");
  return p.string();
}

bool TFileEditor::LoadFile() {
  IsValid = ReadFile();
  return IsValid;
}

bool TFileEditor::ReadFile() {
  SetText({});
  std::string bytes;
  switch (ReadWholeFile(FileName, bytes, TEditorReserve::MaxBufferSize)) {
    case TReadResult::NotOpened:
      return true;
    case TReadResult::TooLarge:
      Share.Dialog(edOutOfMemory, nullptr);
      return false;
    case TReadResult::Failed:
      Share.Dialog(edReadError, &FileName);
      return false;
    case TReadResult::Ok:
      break;
  }
  std::string text = WithCrLf(bytes);
  if (text.size() > TEditorReserve::MaxBufferSize) {
    Share.Dialog(edOutOfMemory, nullptr);
    return false;
  }
  return SetText(text);
}

bool TFileEditor::Save() { return FileName.empty() ? SaveAs() : SaveFile(); }

bool TFileEditor::SaveAs() {
  if (Share.Dialog(edSaveAs, &FileName) == cmCancel) return false;
  FileName = ExpandName(FileName);
  if (Owner) Message(Owner, evBroadcast, cmUpdateTitle, this);
  bool ok = SaveFile();
  // The clipboard keeps no name: the next save asks again.
  if (IsClipboard()) FileName.clear();
  return ok;
}

TFileEditor::~TFileEditor() {
  if (GetState(sfActive)) DisableCommands(TCommandSet{cmSave, cmSaveAs});
}

bool TFileEditor::SaveFile() {
  if (FileName.empty()) return false;
  struct stat st {};
  const bool exists = ::stat(FileName.c_str(), &st) == 0;
  // Only regular files are written: a pipe would block the program for
  // good and a device would take the text raw.
  if (exists && !S_ISREG(st.st_mode)) {
    Share.Dialog(edCreateError, &FileName);
    return false;
  }
  if (exists && (Share.Flags & efBackupFiles)) {
    std::string backup = BackupName(FileName);
    // A file already named .BAK is its own backup: keep it where it is.
    if (backup != FileName) {
      std::remove(backup.c_str());
      // A second name for the old text leaves the file itself in place
      // until the new text is safely written.
      if (::link(FileName.c_str(), backup.c_str()) != 0) std::rename(FileName.c_str(), backup.c_str());
    }
  }
  // Written beside the old file and renamed over it, keeping its
  // permissions: a full disk never leaves a cut-short file behind. Once the
  // new file exists, a failure is one of writing, whatever was there.
  sys::TAtomicWriter writer;
  if (!writer.Open(FileName).Ok()) {
    Share.Dialog(exists ? edWriteError : edCreateError, &FileName);
    return false;
  }
  sys::TFileStatus written = writer.Write(SavedText());
  if (written.Ok()) written = writer.Commit();
  if (!written.Ok()) {
    Share.Dialog(edWriteError, &FileName);
    return false;
  }
  SetModified(false);
  return true;
}

bool TFileEditor::Valid(uint16_t command) {
  if (command == cmValid) return IsValid;
  if (!Modified || IsClipboard()) return true;
  uint16_t kind = FileName.empty() ? edSaveUntitled : edSaveModify;
  switch (Share.Dialog(kind, kind == edSaveUntitled ? nullptr : &FileName)) {
    case cmYes:
      return Save();
    case cmNo:
      SetModified(false);
      return true;
    default:
      return false;
  }
}

TCommandSet TFileEditor::EditorCommandSet() const {
  TCommandSet s = TEditor::EditorCommandSet();
  s += cmSave;
  s += cmSaveAs;
  return s;
}

void TFileEditor::UpdateCommands() {
  TEditor::UpdateCommands();
  EnableCommands(TCommandSet{cmSave, cmSaveAs});
}

void TFileEditor::HandleEvent(TEvent& event) {
  TEditor::HandleEvent(event);
  if (event.What != evCommand) return;
  switch (event.Message.Command) {
    case cmSave:
      Save();
      ClearEvent(event);
      break;
    case cmSaveAs:
      SaveAs();
      ClearEvent(event);
      break;
    default:
      break;
  }
}

}  // namespace ui
