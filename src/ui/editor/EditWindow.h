#pragma once
#include <string>

#include "ui/core/Window.h"
#include "ui/editor/FileEditor.h"

namespace ui {

class TIndicator;

// A window holding one file editor with a line:column indicator on its
// bottom frame line (and scroll bars). Its frame shows the title it was
// given; the window whose editor is the clipboard always shows "Clipboard".
// Read-only windows are gray and refuse typing; MakeEditable turns one into
// an ordinary blue editing window.
class TEditWindow : public TWindow {
 public:
  static constexpr size_t MaxTitleLength = 80;

  // The editor made inside gets share.
  TEditWindow(TEditorShare& share, const TRect& bounds, std::string fileName, int number, std::string title,
              bool readOnly);

  void HandleEvent(TEvent& event) override;
  void SizeLimits(TPoint& min, TPoint& max) override;
  const std::string& GetTitle(int maxSize) override;
  // The clipboard's window only hides: the clipboard must live on.
  void Close() override;

  virtual void MakeEditable();
  bool ReadOnly() const { return Editor && Editor->ReadOnly(); }

  TFileEditor* Editor = nullptr;
  TIndicator* Indicator = nullptr;
};

}  // namespace ui
