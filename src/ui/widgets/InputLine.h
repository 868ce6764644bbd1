#pragma once
#include <string>

#include "ui/core/View.h"

namespace ui {

// A one-line text field holding at most MaxLen bytes: UTF-8 when text is
// (TextCells.h), the cursor then stepping over whole characters and the
// view scrolling by the cells they fill; PC (code page 437) bytes
// otherwise.
// It scrolls sideways when the text is wider than the view, keeps a
// selection (Shift with the arrows, Home and End, or a mouse drag; all of
// it when the field gets the focus) that typing replaces, and toggles
// between insert and overwrite with Ins. Characters below 32 are not
// taken; typing past MaxLen is refused with a tone, and the characters
// typed or pasted behind the refused one are dropped with it.
//
// Record layout: MaxLen + 1 bytes, a length byte followed by the
// characters, the unused tail zero.
//
// With ioMasked the field is for a secret such as a password: every
// character shows as "*", the word moves jump to the ends (they would tell
// where the blanks are), the text never moves to new storage while typed
// (so no stray copy is left on the heap) and its storage is wiped when the
// view goes or the text is replaced.
enum : uint16_t {
  ioMasked = 0x0001,
};

class TInputLine : public TView {
 public:
  TInputLine(const TRect& bounds, int maxLen, uint16_t inputOptions = 0);
  ~TInputLine() override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  void SetState(uint16_t aState, bool enable) override;
  size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

  // Selects the whole text (cursor at its end), or nothing (cursor at the
  // start).
  void SelectAll(bool enable);
  bool HasSelection() const { return SelStart < SelEnd; }
  bool Masked() const { return (InputOptions & ioMasked) != 0; }
  // Wipes the text's storage and empties it (for a masked field, after
  // its text has been taken).
  void WipeData();

  // The text and the editing state; a dialog may set them directly and
  // call DrawView.
  std::string Data;
  int MaxLen;
  int CurPos = 0;    // cursor, a byte offset 0 .. Data.size()
  int FirstPos = 0;  // byte offset of the first character shown
  int SelStart = 0;  // selection [SelStart, SelEnd)
  int SelEnd = 0;
  uint16_t InputOptions;

 private:
  bool CanScroll(int delta) const;
  // Cells the bytes from..to fill, and the neighbouring characters' starts.
  int Columns(int from, int to) const;
  int Next(int pos) const;
  int Prev(int pos) const;
  int MouseDelta(const TEvent& event) const;
  int MousePos(const TEvent& event) const;
  void DeleteSelection();
  void AdjustFirst();
  void MoveCursor(int pos, bool extend);
  void RefuseTyping();
  int anchor_ = 0;
};

}  // namespace ui
