#include <algorithm>
#include <array>
#include <utility>

#include "ui/editor/Editor.h"

// The editor's commands in one table: what each does, whether it moves the
// cursor or changes the text, and when the editor offers it. Everything
// else (the known commands, those a read-only editor refuses, the command
// set and its updates) is derived from the table.
namespace ui {
namespace {

enum : uint8_t {
  cfMoves = 0x01,    // moves the cursor; Shift extends the selection
  cfChanges = 0x02,  // refused by a read-only editor
  cfOffered = 0x04,  // enabled and disabled as the editor's state changes
};

// What the editor's state must be for an offered command to be enabled.
enum : uint8_t {
  nsNotClipboard = 0x01,
  nsWritable = 0x02,
  nsSelection = 0x04,
  nsClipboardText = 0x08,  // the clipboard has selected text to paste
  nsUndo = 0x10,           // there is a change to undo, and undo is kept
  nsAll = 0x1F,
};

}  // namespace

struct TEditor::TCommandRow {
  uint16_t Command;
  uint8_t Flags;
  void (*Run)(TEditor& editor, uint8_t selectMode);
  // For an offered command: the ns* states it needs to be enabled.
  uint8_t Needs = 0;
};

std::span<const TEditor::TCommandRow> TEditor::CommandRows() {
  using E = TEditor;
  // clang-format off
  static const TCommandRow rows[] = {
      {cmCharLeft, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.PrevChar(e.curPtr_), m); }},
      {cmCharRight, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.NextChar(e.curPtr_), m); }},
      {cmWordLeft, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.PrevWord(e.curPtr_), m); }},
      {cmWordRight, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.NextWord(e.curPtr_), m); }},
      {cmLineStart, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.LineStart(e.curPtr_), m); }},
      {cmLineEnd, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.LineEnd(e.curPtr_), m); }},
      {cmLineUp, cfMoves, [](E& e, uint8_t m) { e.MoveLines(-1, m); }},
      {cmLineDown, cfMoves, [](E& e, uint8_t m) { e.MoveLines(1, m); }},
      {cmPageUp, cfMoves, [](E& e, uint8_t m) { e.MovePage(-1, m); }},
      {cmPageDown, cfMoves, [](E& e, uint8_t m) { e.MovePage(1, m); }},
      {cmTextStart, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(0, m); }},
      {cmTextEnd, cfMoves, [](E& e, uint8_t m) { e.SetCurPtr(e.TextLength(), m); }},
      {cmNewLine, cfChanges, [](E& e, uint8_t) { e.NewLine(); }},
      {cmBackSpace, cfChanges, [](E& e, uint8_t) { e.DeleteRange(e.PrevChar(e.curPtr_), e.curPtr_, true); }},
      {cmDelChar, cfChanges, [](E& e, uint8_t) { e.DeleteRange(e.curPtr_, e.NextChar(e.curPtr_), true); }},
      {cmDelWord, cfChanges, [](E& e, uint8_t) { e.DeleteRange(e.curPtr_, e.NextWord(e.curPtr_), false); }},
      {cmDelStart, cfChanges, [](E& e, uint8_t) { e.DeleteRange(e.LineStart(e.curPtr_), e.curPtr_, false); }},
      {cmDelEnd, cfChanges, [](E& e, uint8_t) { e.DeleteRange(e.curPtr_, e.LineEnd(e.curPtr_), false); }},
      {cmDelLine, cfChanges,
       [](E& e, uint8_t) { e.DeleteRange(e.LineStart(e.curPtr_), e.NextLine(e.curPtr_), false); }},
      {cmInsMode, cfChanges, [](E& e, uint8_t) { e.Overwrite = !e.Overwrite; e.Update(); }},
      {cmStartSelect, cfChanges, [](E& e, uint8_t) { e.SetSelect(e.curPtr_, e.curPtr_, false); e.Selecting = true; }},
      {cmHideSelect, cfChanges, [](E& e, uint8_t) { e.Selecting = false; e.SetSelect(e.curPtr_, e.curPtr_, false); }},
      {cmIndentMode, cfChanges, [](E& e, uint8_t) { e.AutoIndent = !e.AutoIndent; }},
      {cmCut, cfChanges | cfOffered, [](E& e, uint8_t) { e.ClipCut(); }, nsNotClipboard | nsWritable | nsSelection},
      {cmCopy, cfOffered, [](E& e, uint8_t) { e.ClipCopy(); }, nsNotClipboard | nsSelection},
      {cmPaste, cfChanges | cfOffered, [](E& e, uint8_t) { e.ClipPaste(); },
       nsNotClipboard | nsWritable | nsClipboardText},
      {cmClear, cfChanges | cfOffered, [](E& e, uint8_t) { e.DeleteSelect(); },
       nsNotClipboard | nsWritable | nsSelection},
      {cmUndo, cfChanges | cfOffered, [](E& e, uint8_t) { e.Undo(); }, nsWritable | nsUndo},
      {cmFind, cfOffered, [](E& e, uint8_t) { e.Find(); }},
      {cmReplace, cfChanges | cfOffered, [](E& e, uint8_t) { e.Replace(); }, nsWritable},
      {cmSearchAgain, cfOffered, [](E& e, uint8_t) { e.DoSearchReplace(); }},
  };
  // clang-format on
  return rows;
}

const TEditor::TCommandRow* TEditor::FindCommandRow(uint16_t command) {
  for (const TCommandRow& row : CommandRows())
    if (row.Command == command) return &row;
  return nullptr;
}

bool TEditor::Moves(uint16_t command) {
  const TCommandRow* row = FindCommandRow(command);
  return row && (row->Flags & cfMoves);
}

TCommandSet TEditor::EditorCommandSet() const {
  TCommandSet set;
  for (const TCommandRow& row : CommandRows())
    if (row.Flags & cfOffered) set.EnableCmd(row.Command);
  return set;
}

void TEditor::UpdateCommands() {
  // Runs at every change of the text or the cursor, so the sets to enable
  // and disable are worked out from the table once for every state.
  static const auto sets = [] {
    std::array<std::pair<TCommandSet, TCommandSet>, nsAll + 1> all;
    for (unsigned state = 0; state <= nsAll; ++state)
      for (const TCommandRow& row : CommandRows())
        if (row.Flags & cfOffered)
          ((row.Needs & state) == row.Needs ? all[state].first : all[state].second).EnableCmd(row.Command);
    return all;
  }();
  unsigned state = 0;
  if (!IsClipboard()) state |= nsNotClipboard;
  if (!readOnly_) state |= nsWritable;
  if (HasSelection()) state |= nsSelection;
  if (Share.Clipboard && Share.Clipboard->HasSelection()) state |= nsClipboardText;
  if (CanUndo && HasUndo()) state |= nsUndo;
  EnableCommands(sets[state].first);
  DisableCommands(sets[state].second);
}

void TEditor::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  // The commands follow the window being active, not the keyboard focus:
  // an open menu takes the focus but Cut, Copy or Search must still be
  // offered for the editor behind it.
  if (aState == sfActive) {
    if (enable)
      UpdateCommands();
    else
      DisableCommands(EditorCommandSet());
  }
}

bool TEditor::ExecCommand(uint16_t command, uint8_t selectMode) {
  const TCommandRow* row = FindCommandRow(command);
  if (!row) return false;
  if (readOnly_ && (row->Flags & cfChanges)) return true;
  row->Run(*this, selectMode);
  if (row->Flags & cfMoves) TrackCursor(false);
  return true;
}

void TEditor::MoveLines(int lines, uint8_t selectMode) {
  TPoint pos = ViewPos();
  int target = std::clamp(pos.y + lines, 0, ViewRows() - 1);
  if (target == pos.y) return;
  SetCurPtr(ViewPtr(target, pos.x), selectMode);
}

void TEditor::MovePage(int direction, uint8_t selectMode) {
  int page = std::max(Size.y - 1, 1) * direction;
  int top = Delta.y;
  MoveLines(page, selectMode);
  ScrollTo(Delta.x, top + page);
  TrackCursor(false);
}

bool TEditor::ClipCopy() {
  if (!Share.Clipboard || Share.Clipboard == this || !HasSelection()) return false;
  bool ok = Share.Clipboard->InsertFrom(this);
  Selecting = false;
  Update();
  return ok;
}

void TEditor::ClipCut() {
  if (ClipCopy()) DeleteSelect();
}

void TEditor::ClipPaste() {
  if (Share.Clipboard && Share.Clipboard != this && Share.Clipboard->HasSelection())
    InsertFrom(Share.Clipboard);
}

}  // namespace ui
