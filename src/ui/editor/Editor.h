#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/TextCells.h"
#include "ui/core/View.h"
#include "ui/editor/EditorKeyMap.h"
#include "ui/editor/GapBuffer.h"

namespace ui {

class TScrollBar;
class TIndicator;
class TEditor;

// The questions an editor puts to its owner through its share's Dialog, and what
// the info pointer carries for each:
//   edOutOfMemory, edSaveUntitled, edSearchFailed: nothing (null)
//   edReadError, edWriteError, edCreateError, edSaveModify: const std::string*, the file name
//   edSaveAs: std::string*, the file name; the hook puts the chosen name there
//   edFind: TFindDialogRec*; edReplace: TReplaceDialogRec*
//   edReplacePrompt: const TPoint*, the cursor on the screen, so the question
//     can stay clear of the text it is about
// The answer is a command code: cmOK, cmCancel, cmYes or cmNo.
enum : uint16_t {
  edOutOfMemory = 0,
  edReadError = 1,
  edWriteError = 2,
  edCreateError = 3,
  edSaveModify = 4,
  edSaveUntitled = 5,
  edSaveAs = 6,
  edFind = 7,
  edSearchFailed = 8,
  edReplace = 9,
  edReplacePrompt = 10,
};

// Editor options: the search options (also the option word of the find and
// replace records) and the backup rule of file saving.
enum : uint16_t {
  efCaseSensitive = 0x0001,
  efWholeWordsOnly = 0x0002,
  efPromptOnReplace = 0x0004,
  efReplaceAll = 0x0008,
  efDoReplace = 0x0010,
  efBackupFiles = 0x0100,
};

constexpr size_t MaxFindStrLen = 80;
constexpr size_t MaxReplaceStrLen = 80;

struct TFindDialogRec {
  std::string Find;
  uint16_t Options = 0;
};

struct TReplaceDialogRec {
  std::string Find;
  std::string Replace;
  uint16_t Options = 0;
};

using TEditorDialog = std::function<uint16_t(uint16_t kind, void* info)>;

// Answers every question with cmCancel: an editor without a real hook
// cannot save under a new name, search, or close with unsaved changes.
uint16_t DefaultEditorDialog(uint16_t kind, void* info);

// What all the editors of a program share. The application owns one and
// hands it to every editor it makes; it must outlive them.
struct TEditorShare {
  // The hook every editor asks; the application installs its own.
  TEditorDialog Dialog = DefaultEditorDialog;
  // The clipboard, or null. Cut and copy put text into it, paste takes its
  // selected text.
  TEditor* Clipboard = nullptr;
  // The search options and the backup rule, and the last texts searched
  // for and replaced with.
  uint16_t Flags = efBackupFiles | efPromptOnReplace;
  std::string FindStr;
  std::string ReplaceStr;
};

// Selection modes of SetCurPtr.
enum : uint8_t {
  smExtend = 0x01,  // move the cursor end of the selection, keep the other
};

// A text editor view. The text is held as lines separated by CR LF in one
// gap buffer of at most 65,520 bytes, taken from the shared editor reserve.
// Positions are byte offsets into the text, 0..TextLength(). When text is
// UTF-8 (TextCells.h) the cursor, the selection and the columns go by
// whole characters (a character with its combining marks is one step) and
// the cells they fill; otherwise by bytes.
class TEditor : public TView {
 public:
  // Scroll bars and indicator are optional; the editor keeps them current.
  TEditor(TEditorShare& share, const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
          TIndicator* indicator);
  ~TEditor() override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t aState, bool enable) override;
  void ChangeBounds(const TRect& bounds) override;
  bool Valid(uint16_t command) override;

  // --- The text --------------------------------------------------------------
  size_t TextLength() const { return text_.Length(); }
  char CharAt(size_t pos) const { return text_.CharAt(pos); }
  // The text from `from` up to (not including) `to`; the positions are
  // clamped to the text.
  std::string GetText(size_t from, size_t to) const { return text_.GetText(from, to); }
  std::string Text() const { return text_.GetText(0, text_.Length()); }
  // Where the last copy of text starts, or std::string_view::npos.
  size_t FindLast(std::string_view text) const { return text_.FindLast(text); }
  // Lines of the text; the line after the last CR LF counts, so an empty
  // text has one line and "a\r\n" has two.
  int LineCount() const { return text_.LineCount(); }
  // Replaces the whole text, leaving the cursor at the start, nothing
  // selected, no undo and the modified mark clear. False (the text is then
  // empty) when it does not fit; the hook has been told.
  bool SetText(std::string_view text);
  // Inserts at the cursor, replacing the selection. With selectText the
  // inserted text becomes the selection. When it does not fit the hook
  // hears edOutOfMemory, nothing changes and the result is false.
  bool InsertText(std::string_view text, bool selectText);
  // Inserts the selected text of another editor, as InsertText (selected
  // when this is the clipboard).
  bool InsertFrom(TEditor* editor);
  void DeleteSelect();
  // Deletes from..to; with delSelect and a selection, the selection instead.
  void DeleteRange(size_t from, size_t to, bool delSelect);
  // Changes every byte of the text in place, leaving the modified mark and
  // undo alone (for encodings such as ROT-13 of the clipboard).
  void MapText(const std::function<char(char)>& map);

  // --- Cursor and selection -------------------------------------------------
  size_t CurPtr() const { return curPtr_; }
  size_t SelStart() const { return selStart_; }
  size_t SelEnd() const { return selEnd_; }
  bool HasSelection() const { return selStart_ != selEnd_; }
  // The cursor as column (x, tabs expanded) and line (y), both from 0.
  TPoint CurPos() const;
  void SetCurPtr(size_t pos, uint8_t selectMode = 0);
  // Selects from..to with the cursor at one end.
  void SetSelect(size_t from, size_t to, bool cursorAtStart);
  void TrackCursor(bool center);
  // Lines wider than the view go on over as many rows as they need,
  // broken after a blank where the row has one. Display only: the text,
  // the cursor's place in it and Search are the same either way; the view
  // does not scroll sideways while wrapping. Off at first.
  void SetWrap(bool wrap);
  bool Wrap() const { return wrap_; }
  void ScrollTo(int x, int y);

  // Where lines begin and end, and neighbours of a position.
  size_t LineStart(size_t pos) const { return text_.LineStart(pos); }
  // The CR of the line's CR LF, or the text end.
  size_t LineEnd(size_t pos) const { return text_.LineEnd(pos); }
  size_t NextLine(size_t pos) const { return text_.NextLine(pos); }
  size_t PrevLine(size_t pos) const { return text_.PrevLine(pos); }
  // The neighbouring character's start: CR LF is one character, and so is
  // a character with its combining marks.
  size_t NextChar(size_t pos) const;
  size_t PrevChar(size_t pos) const;
  size_t NextWord(size_t pos) const;
  size_t PrevWord(size_t pos) const;
  // The start of line n (0-based; clamped to the last line).
  size_t LinePtr(int line) const { return text_.LinePtr(line); }
  int LineOf(size_t pos) const { return text_.LineOf(pos); }

  // --- Commands -----------------------------------------------------------
  // Carries out an editor command (cmCharLeft..cmIndentMode, cut, copy,
  // paste, clear, undo, find, replace, search again) as the user's keys do;
  // in a read-only editor those that would change the text do nothing.
  // False when command is none of them.
  virtual bool ExecCommand(uint16_t command, uint8_t selectMode = 0);
  bool ClipCopy();
  void ClipCut();
  void ClipPaste();
  void Undo();
  void NewLine();
  void Find();
  void Replace();
  void DoSearchReplace();
  // Selects the next match from the cursor on; false when there is none.
  bool Search(std::string_view findStr, uint16_t options);

  // Enables the commands this editor offers now (it calls this while it has
  // the focus) and disables them all when it loses it.
  virtual void UpdateCommands();
  bool IsClipboard() const { return Share.Clipboard == this; }
  bool ReadOnly() const { return readOnly_; }
  // Read-only: typed text is refused with a tone, the commands that change
  // the text do nothing, and cut, paste, clear and replace are disabled.
  // The program itself may still insert and delete.
  void SetReadOnly(bool readOnly);
  void SetModified(bool modified);
  // Brings scroll bars, indicator, cursor and commands up to date.
  void Update();

  // The colours of a line, as palette entries: of the whole line, and of
  // its first LeadBytes bytes (a name before its value).
  struct TLineColors {
    uint8_t Text = wpNormalText;
    uint8_t Lead = wpNormalText;
    size_t LeadBytes = 0;
  };
  // For text whose lines carry meaning (quoting, a signature): asked for
  // each line drawn, with its number and its text without the line end.
  // Unset, every line is normal text. Display only: the text is unchanged.
  std::function<TLineColors(int line, std::string_view text)> LineColors;

  // The program's editors' shared part: the hook, the clipboard, the search.
  TEditorShare& Share;
  TScrollBar* HScrollBar;
  TScrollBar* VScrollBar;
  TIndicator* Indicator;
  TPoint Delta;  // the column and line shown at the top left
  bool Modified = false;
  bool Overwrite = false;
  bool AutoIndent = false;
  bool CanUndo = true;
  bool Selecting = false;  // Ctrl-K B: movement extends the selection
  bool IsValid = true;

 protected:
  // The commands an editor owns while it has the focus.
  virtual TCommandSet EditorCommandSet() const;
  bool Focused() const { return GetState(sfFocused); }

 private:
  // The one primitive edit: replaces del bytes at start by ins. False (and
  // the hook told) when the result does not fit.
  bool Splice(size_t start, size_t del, std::string_view ins, bool recordUndo);
  bool InsertBuffer(std::string_view text, bool selectText);
  void RecordUndo(size_t start, size_t del, size_t ins);
  bool IsPair(size_t i) const { return text_.IsPair(i); }
  int CharPos(size_t lineStart, size_t pos) const;
  // The position at column of the row from lineStart, not past limit.
  size_t CharPtr(size_t lineStart, int column, size_t limit = SIZE_MAX) const;
  // Rows as the view shows them: lines, or while wrapping the rows of
  // each line. ViewPos is the cursor's column and row.
  int ViewRows() const;
  size_t RowPtr(int row) const;
  size_t RowEnd(int row) const;
  TPoint ViewPos() const;
  // The position shown at column of row.
  size_t ViewPtr(int row, int column) const;
  // Builds the rows while wrapping until those of the line at pos and
  // the first `rows` rows are there.
  void BuildRows(size_t pos, size_t rows) const;
  size_t PosAtMouse(TPoint global);
  void MoveLines(int lines, uint8_t selectMode);
  // A page up (-1) or down (1): the view scrolls by as many lines as the
  // cursor moves.
  void MovePage(int direction, uint8_t selectMode);
  void SelectWordAt(size_t pos);
  void TypeChar(std::string_view bytes);
  // The code point at pos as ui::CharAt reads it, and the start of the one
  // before pos; no regard to CR LF or marks.
  TTextChar CodePointAt(size_t pos) const;
  size_t CodePointBefore(size_t pos) const;
  bool IsMark(size_t pos) const;
  // A mark that belongs to the character before it (not one that begins a
  // line).
  bool IsJoinedMark(size_t pos) const;
  int CharWidthAt(size_t pos) const;
  bool WordCharAt(size_t pos) const;
  // The end of findStr matched at `at`, or 0 when it does not match there.
  size_t MatchAt(size_t at, std::string_view findStr, bool matchCase) const;
  // The table of the editor's commands (EditorCommands.cpp).
  struct TCommandRow;
  static std::span<const TCommandRow> CommandRows();
  static const TCommandRow* FindCommandRow(uint16_t command);
  // Whether command moves the cursor (Shift then extends the selection).
  static bool Moves(uint16_t command);
  int HLimit() const;
  void UpdateScrollBars();

  TGapBuffer text_;

  size_t curPtr_ = 0;
  size_t selStart_ = 0;
  size_t selEnd_ = 0;
  bool readOnly_ = false;
  TEditorKeyMap keys_;
  // While wrapping: where each row starts, and for each row the row that
  // begins its line, for the first rowsLines_ lines (up to rowsTo_); built
  // as far as needed, again when the text or the width changes.
  bool wrap_ = false;
  mutable std::vector<size_t> rows_;
  mutable std::vector<int> rowFirst_;
  mutable size_t rowsTo_ = 0;
  mutable int rowsLines_ = 0;
  mutable bool rowsDirty_ = true;
  mutable int rowsWidth_ = 0;
  // The text of the line LineColors is asked about, kept for its room.
  std::string lineText_;
  bool updatingBars_ = false;

  // Undo of the last change: the text at undoPos_ of length undoIns_ took
  // the place of undoDel_.
  bool HasUndo() const { return undoIns_ > 0 || !undoDel_.empty(); }
  size_t undoPos_ = 0;
  size_t undoIns_ = 0;
  std::string undoDel_;
  bool undoSealed_ = true;  // the next change starts a new undo record
};

}  // namespace ui
