/*
 * Wraps one file editor in a window with scroll bars and a position indicator. The constructor
 * makes the bars first because the editor takes pointers to them. Title and closing ask the editor
 * each time whether it is the clipboard, so both follow the share's current setting.
 */
#include "ui/editor/EditWindow.h"

#include "ui/widgets/Indicator.h"
#include "ui/widgets/ScrollBar.h"

namespace ui {
namespace {

const std::string kClipboardTitle = "Clipboard";

}  // namespace

TEditWindow::TEditWindow(TEditorShare& share, const TRect& bounds, std::string fileName, int number,
                         std::string title, bool readOnly)
    : TWindow(bounds, std::move(title), number) {
  if (Title.size() > MaxTitleLength) Title.resize(MaxTitleLength);
  Options |= ofTileable;
  Palette = readOnly ? TWindowPalette::Gray : TWindowPalette::Blue;
  TScrollBar* vBar = StandardScrollBar(true);
  // The horizontal bar leaves the left of the bottom line to the indicator.
  auto hBar = std::make_unique<TScrollBar>(TRect(18, Size.y - 1, Size.x - 2, Size.y));
  hBar->Options |= ofPostProcess;
  hBar->GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  TScrollBar* hBarView = Insert(std::move(hBar));
  TRect interior = InteriorBounds();
  auto editor = std::make_unique<TFileEditor>(share, interior, hBarView, vBar, nullptr, std::move(fileName));
  editor->SetReadOnly(readOnly);
  Editor = Insert(std::move(editor));
  // In front of the editor, so it draws after it and shows its position.
  Indicator = Insert(std::make_unique<TIndicator>(TRect(2, Size.y - 1, 16, Size.y)));
  // The editor was built with a null indicator, so it is linked here and Update fills in the first
  // position.
  Editor->Indicator = Indicator;
  Editor->Update();
}

const std::string& TEditWindow::GetTitle(int) {
  if (Editor && Editor->IsClipboard()) return kClipboardTitle;
  return Title;
}

void TEditWindow::Close() {
  if (Editor && Editor->IsClipboard())
    Hide();
  else
    TWindow::Close();
}

void TEditWindow::SizeLimits(TPoint& min, TPoint& max) {
  TWindow::SizeLimits(min, max);
  // Replaces only the base minimum; at 24 columns the horizontal bar, from 18 to Size.x - 2, keeps
  // 4 cells.
  min = {24, 6};
}

void TEditWindow::MakeEditable() {
  if (!Editor) return;
  Editor->SetReadOnly(false);
  Palette = TWindowPalette::Blue;
  // SetReadOnly redraws the editor before Palette changes, so the window is drawn again.
  DrawView();
}

void TEditWindow::HandleEvent(TEvent& event) {
  TWindow::HandleEvent(event);
  // Another editor's title broadcast stays uncleared for its own window.
  if (event.What == evBroadcast && event.Message.Command == cmUpdateTitle &&
      event.Message.InfoPtr == Editor) {
    if (Frame) Frame->DrawView();
    ClearEvent(event);
  }
}

}  // namespace ui
