#pragma once
#include <string>

#include "ui/editor/Editor.h"

namespace ui {

// An editor whose text belongs to a file: it loads the file when made with
// a name, and saves it, asking the hook for a name when it has none.
class TFileEditor : public TEditor {
 public:
  // An empty file name makes an untitled editor; otherwise the name is
  // expanded to a full path and the file loaded (Valid(cmValid) tells
  // whether that worked).
  TFileEditor(TEditorShare& share, const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
              TIndicator* indicator, std::string fileName);
  ~TFileEditor() override;

  void HandleEvent(TEvent& event) override;
  bool Valid(uint16_t command) override;
  void UpdateCommands() override;

  // Replaces the whole text by the file named FileName. A file that cannot
  // be opened gives an empty text and succeeds. A file too large for the
  // buffer (or for the room left in the reserve) is reported as edOutOfMemory,
  // one that cannot be read as edReadError; both leave the text empty and
  // return false. Text files with bare LF line ends are taken as CR LF.
  // The outcome is also the valid mark.
  bool LoadFile();
  // Saves under FileName, or through SaveAs when there is none.
  bool Save();
  // Asks the hook for a name (edSaveAs), takes it as FileName (expanded to a
  // full path) and saves; false when the hook answered cmCancel or the
  // writing failed.
  bool SaveAs();
  // Writes the text as it is held (CR LF lines). With efBackupFiles an
  // existing file first becomes the backup, its extension changed to
  // ".BAK" (an older backup is deleted). Create and write failures go to
  // the hook as edCreateError and edWriteError; the text stays.
  bool SaveFile();

  // NAME.EXT -> NAME.BAK in the same directory.
  static std::string BackupName(const std::string& fileName);
  // The full path of a name, relative names taken from the current directory.
  static std::string ExpandName(const std::string& fileName);

  // The text saving writes, when it is not what the editor shows (a view
  // of it): unset, the editor's own text. Printing takes it too.
  std::string SavedText() const { return SavedTextSource ? SavedTextSource() : Text(); }
  std::function<std::string()> SavedTextSource;

  std::string FileName;

 protected:
  TCommandSet EditorCommandSet() const override;

 private:
  bool ReadFile();
};

}  // namespace ui
