#include "ui/editor/Editor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ui/core/Glyphs.h"
#include "ui/core/Group.h"
#include "ui/core/Program.h"
#include "ui/core/TextCells.h"
#include "ui/widgets/Indicator.h"
#include "ui/widgets/ScrollBar.h"

namespace ui {
namespace {

constexpr int kMinHLimit = 256;  // columns the horizontal bar covers at least
constexpr int kWheelLines = 3;
constexpr int kTabWidth = 8;

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // Letters and digits, the underscore, and the accented letters of the PC set.
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
         (u >= 0x80 && u <= 0xA5);
}

}  // namespace

// Answers each question with cmCancel until the program sets a dialog of its own, so Find and
// Replace do nothing.
uint16_t DefaultEditorDialog(uint16_t, void*) { return cmCancel; }

TEditor::TEditor(TEditorShare& share, const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                 TIndicator* indicator)
    : TView(bounds), Share(share), HScrollBar(hScrollBar), VScrollBar(vScrollBar), Indicator(indicator) {
  GrowMode = gfGrowHiX | gfGrowHiY;
  Options |= ofSelectable;
  EventMask = evMouseDown | evKeyDown | evCommand | evBroadcast | evMouseWheel;
  ShowCursor();
  Update();
}

TEditor::~TEditor() {
  if (Share.Clipboard == this) Share.Clipboard = nullptr;
  // An editor that goes while its window is active takes its commands
  // along; they would otherwise stay offered with nothing to act on.
  if (GetState(sfActive)) DisableCommands(TEditor::EditorCommandSet());
}

// IsValid matters to cmValid alone; this class objects to no other command.
bool TEditor::Valid(uint16_t command) { return command != cmValid || IsValid; }

bool TEditor::Splice(size_t start, size_t del, std::string_view ins, bool recordUndo) {
  const size_t length = text_.Length();
  start = std::min(start, length);
  del = std::min(del, length - start);
  if (!text_.MakeRoom(length - del + ins.size())) {
    Share.Dialog(edOutOfMemory, nullptr);
    return false;
  }
  if (recordUndo && CanUndo) RecordUndo(start, del, ins.size());
  text_.Replace(start, del, ins);
  rowsDirty_ = true;
  Modified = true;
  return true;
}

// Keeps one changed region: its start undoPos_, the length undoIns_ of what was put there, and in
// undoDel_ the original text it replaced. A change that touches the region widens it; one
// elsewhere, or after a seal, drops it and starts another. Backspacing twice from the end of
// "abcd" gives undoPos_ 3 with "d", then undoPos_ 2 with "cd".
void TEditor::RecordUndo(size_t start, size_t del, size_t ins) {
  size_t end = start + del;
  bool adjoins = HasUndo() && start <= undoPos_ + undoIns_ && end >= undoPos_;
  if (undoSealed_ || !adjoins) {
    undoPos_ = start;
    undoIns_ = 0;
    undoDel_.clear();
    undoSealed_ = false;
  }
  if (del > 0) {
    // What is deleted outside the changed region was original text.
    size_t regionEnd = undoPos_ + undoIns_;
    std::string left = start < undoPos_ ? GetText(start, undoPos_) : std::string();
    std::string right = end > regionEnd ? GetText(regionEnd, end) : std::string();
    size_t lo = std::max(start, undoPos_), hi = std::min(end, regionEnd);
    // Text inserted since the region began was not original, so deleting it shortens undoIns_ and
    // adds nothing to undoDel_.
    size_t overlap = hi > lo ? hi - lo : 0;
    undoDel_ = left + undoDel_ + right;
    undoIns_ -= overlap;
    undoPos_ = std::min(start, undoPos_);
  }
  undoIns_ += ins;
}

bool TEditor::SetText(std::string_view text) {
  // Let go of the old text first, so the new one may use its room.
  Splice(0, text_.Length(), {}, false);
  undoPos_ = undoIns_ = 0;
  undoDel_.clear();
  undoSealed_ = true;
  bool ok = Splice(0, 0, text, false);
  curPtr_ = selStart_ = selEnd_ = 0;
  Selecting = false;
  Delta = {0, 0};
  Modified = false;
  Update();
  return ok;
}

void TEditor::MapText(const std::function<char(char)>& map) {
  text_.Map(map);
  rowsDirty_ = true;
  Update();
}

// --- Lines and characters -----------------------------------------------------

TTextChar TEditor::CodePointAt(size_t pos) const {
  char bytes[4];
  const size_t n = std::min<size_t>(4, text_.Length() - pos);
  for (size_t k = 0; k < n; ++k) bytes[k] = CharAt(pos + k);
  return ui::CharAt(std::string_view(bytes, n), 0);
}

size_t TEditor::CodePointBefore(size_t pos) const {
  char bytes[4];
  const size_t n = std::min<size_t>(4, pos);
  for (size_t k = 0; k < n; ++k) bytes[k] = CharAt(pos - n + k);
  // PrevCodePoint answers within the copy; adding pos - n makes that a place in the text.
  return pos - n + PrevCodePoint(std::string_view(bytes, n), n);
}

bool TEditor::IsMark(size_t pos) const {
  return Utf8Text && pos < text_.Length() && static_cast<unsigned char>(CharAt(pos)) >= 0x80 &&
         CodePointAt(pos).Width == 0;
}

// A mark at the start of the text or of a line has no character to join.
bool TEditor::IsJoinedMark(size_t pos) const {
  return pos > 0 && !(pos >= 2 && IsPair(pos - 2)) && IsMark(pos);
}

size_t TEditor::NextChar(size_t pos) const {
  if (pos >= text_.Length()) return text_.Length();
  if (IsPair(pos)) return pos + 2;
  if (!Utf8Text) return pos + 1;
  // A character with the combining marks over it is one step.
  pos += static_cast<unsigned char>(CharAt(pos)) < 0x80 ? 1 : static_cast<size_t>(CodePointAt(pos).Bytes);
  while (IsMark(pos)) pos += static_cast<size_t>(CodePointAt(pos).Bytes);
  return pos;
}

size_t TEditor::PrevChar(size_t pos) const {
  pos = std::min(pos, text_.Length());
  if (pos == 0) return 0;
  if (pos >= 2 && IsPair(pos - 2)) return pos - 2;
  if (!Utf8Text) return pos - 1;
  size_t p = CodePointBefore(pos);
  // Back over marks to their character; a mark that begins a line stands
  // alone.
  while (p > 0 && IsMark(p) && !(p >= 2 && IsPair(p - 2))) p = CodePointBefore(p);
  return p;
}

// A tab counts as 1 here; CharPtr works out its width itself, because that depends on the column.
int TEditor::CharWidthAt(size_t pos) const {
  if (!Utf8Text || static_cast<unsigned char>(CharAt(pos)) < 0x80) return 1;
  return CodePointAt(pos).Width;
}

bool TEditor::WordCharAt(size_t pos) const {
  if (pos >= text_.Length()) return false;
  const char c = CharAt(pos);
  if (!Utf8Text || static_cast<unsigned char>(c) < 0x80) return IsWordChar(c);
  const TTextChar ch = CodePointAt(pos);
  // A byte that is not UTF-8 counts as its PC character.
  if (ch.Bytes == 1) return IsWordChar(c);
  return IsLetterOrDigit(ch.Ch);
}

size_t TEditor::NextWord(size_t pos) const {
  while (pos < text_.Length() && WordCharAt(pos)) pos = NextChar(pos);
  while (pos < text_.Length() && !WordCharAt(pos)) pos = NextChar(pos);
  return pos;
}

size_t TEditor::PrevWord(size_t pos) const {
  pos = std::min(pos, text_.Length());
  while (pos > 0 && !WordCharAt(PrevChar(pos))) pos = PrevChar(pos);
  while (pos > 0 && WordCharAt(PrevChar(pos))) pos = PrevChar(pos);
  return pos;
}

int TEditor::CharPos(size_t lineStart, size_t pos) const {
  int col = 0;
  for (size_t i = lineStart; i < pos && i < text_.Length();) {
    const auto b = static_cast<unsigned char>(CharAt(i));
    if (b == '\t') {
      col = (col | (kTabWidth - 1)) + 1;
      ++i;
    } else if (b < 0x80 || !Utf8Text) {
      ++col;
      ++i;
    } else {
      const TTextChar c = CodePointAt(i);
      col += c.Width;
      i += static_cast<size_t>(c.Bytes);
    }
  }
  return col;
}

size_t TEditor::CharPtr(size_t lineStart, int column, size_t limit) const {
  size_t p = lineStart;
  int col = 0;
  limit = std::min(limit, text_.Length());
  while (col < column && p < limit && !IsPair(p)) {
    int next = CharAt(p) == '\t' ? (col | (kTabWidth - 1)) + 1 : col + CharWidthAt(p);
    if (next > column) break;  // inside a tab or a wide character: stay before it
    col = next;
    p = NextChar(p);
  }
  return p;
}

TPoint TEditor::CurPos() const {
  size_t ls = LineStart(curPtr_);
  return {CharPos(ls, curPtr_), LineOf(curPtr_)};
}

// --- Wrapping -------------------------------------------------------------------

void TEditor::SetWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  rowsDirty_ = true;
  Delta = {0, std::min(Delta.y, std::max(ViewRows() - Size.y, 0))};
  TrackCursor(false);
  DrawView();
}

void TEditor::BuildRows(size_t pos, size_t rows) const {
  const int width = std::max(Size.x, 1);
  if (rowsDirty_ || rowsWidth_ != width) {
    rowsDirty_ = false;
    rowsWidth_ = width;
    rows_.clear();
    rowFirst_.clear();
    rowsTo_ = 0;
    rowsLines_ = 0;
  }
  const size_t length = text_.Length();
  // Built a line at a time, as far as asked: an article that opens needs
  // the rows of its first screen only.
  while (rowsLines_ < text_.LineCount() && (rowsTo_ <= pos || rows_.size() <= rows)) {
    const size_t ls = rowsTo_;
    const size_t le = LineEnd(ls);
    const int first = static_cast<int>(rows_.size());
    rows_.push_back(ls);
    rowFirst_.push_back(first);
    // Most lines fit: no more bytes than columns, and no tab to widen them.
    if (le - ls > static_cast<size_t>(width) || text_.Find('\t', ls, le) < le) {
      size_t start = ls, afterBlank = ls;
      int col = 0;
      for (size_t i = ls; i < le;) {
        const char c = CharAt(i);
        const bool blank = c == ' ' || c == '\t';
        const int next = c == '\t' ? (col | (kTabWidth - 1)) + 1 : col + CharWidthAt(i);
        // A blank may hang past the edge: the row breaks after it.
        if (next > width && i > start && !blank) {
          // Broken after the last blank of the row, or where it is full.
          start = afterBlank > start ? afterBlank : i;
          rows_.push_back(start);
          rowFirst_.push_back(first);
          col = CharPos(start, i);
          afterBlank = start;
          continue;
        }
        col = next;
        i = NextChar(i);
        if (blank) afterBlank = i;
      }
    }
    ++rowsLines_;
    rowsTo_ = le < length ? le + 2 : length + 1;
  }
}

int TEditor::ViewRows() const {
  if (!wrap_) return text_.LineCount();
  BuildRows(0, 0);
  // The lines not looked at yet count one row each until they are.
  return static_cast<int>(rows_.size()) + (text_.LineCount() - rowsLines_);
}

size_t TEditor::RowPtr(int row) const {
  if (!wrap_) return LinePtr(row);
  row = std::max(row, 0);
  BuildRows(0, static_cast<size_t>(row) + 1);
  return rows_[std::min(static_cast<size_t>(row), rows_.size() - 1)];
}

size_t TEditor::RowEnd(int row) const {
  const size_t start = RowPtr(row);
  const size_t le = LineEnd(start);
  if (!wrap_ || static_cast<size_t>(row) + 1 >= rows_.size()) return le;
  return std::min(le, rows_[static_cast<size_t>(row) + 1]);
}

TPoint TEditor::ViewPos() const {
  if (!wrap_) return CurPos();
  BuildRows(curPtr_, 0);
  // A position where a row begins shows at that row's start.
  const auto after = std::upper_bound(rows_.begin(), rows_.end(), curPtr_);
  const int row = static_cast<int>(after - rows_.begin()) - 1;
  return {CharPos(rows_[static_cast<size_t>(row)], curPtr_), row};
}

size_t TEditor::ViewPtr(int row, int column) const {
  const size_t start = RowPtr(row);
  size_t end = RowEnd(row);
  // Past the end of a row that wraps is the start of the next one: the
  // cursor stays on its row before the last character.
  if (wrap_ && end < LineEnd(start)) end = PrevChar(end);
  return CharPtr(start, column, end);
}

// --- Cursor, selection, scrolling ---------------------------------------------

void TEditor::SetSelect(size_t from, size_t to, bool cursorAtStart) {
  from = std::min(from, text_.Length());
  to = std::min(to, text_.Length());
  if (from > to) std::swap(from, to);
  size_t cur = cursorAtStart ? from : to;
  if (cur != curPtr_) undoSealed_ = true;
  selStart_ = from;
  selEnd_ = to;
  curPtr_ = cur;
  Update();
}

void TEditor::SetCurPtr(size_t pos, uint8_t selectMode) {
  pos = std::min(pos, text_.Length());
  if ((selectMode & smExtend) || Selecting) {
    size_t anchor = curPtr_ == selStart_ ? selEnd_ : selStart_;
    if (pos < anchor)
      SetSelect(pos, anchor, true);
    else
      SetSelect(anchor, pos, false);
  } else {
    SetSelect(pos, pos, false);
  }
}

int TEditor::HLimit() const { return wrap_ ? Size.x : std::max(kMinHLimit, CurPos().x + 1); }

void TEditor::ScrollTo(int x, int y) {
  x = std::clamp(x, 0, std::max(HLimit() - Size.x, 0));
  y = std::clamp(y, 0, std::max(ViewRows() - Size.y, 0));
  if (x != Delta.x || y != Delta.y) {
    Delta = {x, y};
    DrawView();
  }
  Update();
}

void TEditor::TrackCursor(bool center) {
  TPoint pos = ViewPos();
  if (center) {
    ScrollTo(pos.x - Size.x + 1, pos.y - Size.y / 2);
  } else {
    ScrollTo(std::max(pos.x - Size.x + 1, std::min(Delta.x, pos.x)),
             std::max(pos.y - Size.y + 1, std::min(Delta.y, pos.y)));
  }
}

void TEditor::UpdateScrollBars() {
  // The bars report their changes back; those are our own and not news.
  updatingBars_ = true;
  if (HScrollBar)
    HScrollBar->SetParams(Delta.x, 0, std::max(HLimit() - Size.x, 0), std::max(Size.x / 2, 1), 1);
  if (VScrollBar)
    VScrollBar->SetParams(Delta.y, 0, std::max(ViewRows() - Size.y, 0), std::max(Size.y - 1, 1), 1);
  updatingBars_ = false;
}

void TEditor::Update() {
  TPoint pos = ViewPos();
  SetCursor(pos.x - Delta.x, pos.y - Delta.y);
  if (Overwrite)
    BlockCursor();
  else
    NormalCursor();
  UpdateScrollBars();
  if (Indicator) Indicator->SetValue(wrap_ ? CurPos() : pos, Modified);
  if (GetState(sfActive)) UpdateCommands();
  DrawView();
}

void TEditor::SetModified(bool modified) {
  Modified = modified;
  Update();
}

void TEditor::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  keys_.Reset();
  Update();
}

void TEditor::ChangeBounds(const TRect& bounds) {
  SetBounds(bounds);
  Delta.x = std::max(0, std::min(Delta.x, HLimit() - Size.x));
  Delta.y = std::max(0, std::min(Delta.y, ViewRows() - Size.y));
  Update();
}

// --- Drawing ------------------------------------------------------------------

void TEditor::Draw() {
  uint8_t normal = MapColor(wpNormalText);
  // A read-only editor shows its selection in the scroll-arrow colour.
  uint8_t selected = MapColor(readOnly_ ? wpScrollArrows : wpSelectedText);
  TDrawBuffer b;
  size_t p = RowPtr(Delta.y);
  const int right = Delta.x + Size.x;
  for (int y = 0; y < Size.y; ++y) {
    b.MoveChar(0, U' ', normal, Size.x);
    // While wrapping the rows are counted as they are drawn.
    if (Delta.y + y < ViewRows()) {
      const int row = Delta.y + y;
      // The row shown, and the line it is part of.
      size_t ls = p, e = LineEnd(p);
      int line = row;
      if (wrap_) {
        p = RowPtr(row);
        ls = rows_[static_cast<size_t>(rowFirst_[static_cast<size_t>(row)])];
        e = RowEnd(row);
        line = LineOf(ls);
      }
      uint8_t lineAttr = normal, leadAttr = normal;
      size_t leadEnd = p;
      if (LineColors) {
        text_.CopyText(ls, LineEnd(ls), lineText_);
        const TLineColors colors = LineColors(line, lineText_);
        lineAttr = MapColor(colors.Text);
        leadAttr = MapColor(colors.Lead);
        leadEnd = ls + colors.LeadBytes;
      }
      int col = 0;
      for (size_t i = p; i < e && col < right;) {
        const char c = CharAt(i);
        const uint8_t attr = (i >= selStart_ && i < selEnd_) ? selected : i < leadEnd ? leadAttr : lineAttr;
        if (c >= 32 && c < 127) {
          // Printable ASCII, most of any text: its own glyph, one cell.
          if (col >= Delta.x) b[col - Delta.x] = TCell{static_cast<char32_t>(c), attr};
          ++i;
          ++col;
          continue;
        }
        TTextChar ch{GlyphOf(static_cast<unsigned char>(c)), 1, 1};
        if (c == '\t') {
          ch = TTextChar{U' ', 1, ((col | (kTabWidth - 1)) + 1) - col};
        } else if (Utf8Text && static_cast<unsigned char>(c) >= 0x80) {
          ch = CodePointAt(i);
        }
        i += static_cast<size_t>(ch.Bytes);
        if (ch.Width == 0) {
          // A combining mark goes over the character before it, when that
          // is in view.
          int x = col - 1 - Delta.x;
          if (x >= 0 && x < Size.x && b[x].Ch == WideCharTail) --x;
          if (x >= 0 && x < Size.x) AddMark(b[x], ch.Ch);
          continue;
        }
        const int next = col + ch.Width;
        if (c != '\t' && ch.Width == 2 && col >= Delta.x && next <= right) {
          b[col - Delta.x] = TCell{ch.Ch, attr};
          b[col + 1 - Delta.x] = TCell{WideCharTail, attr};
          b.MarkWideCells();
        } else {
          // A tab, or half of a wide character at an edge of the view, is
          // blanks.
          const char32_t shown = (c == '\t' || ch.Width == 2) ? U' ' : ch.Ch;
          for (int x = std::max(col, Delta.x); x < std::min(next, right); ++x)
            b[x - Delta.x] = TCell{shown, attr};
        }
        col = next;
      }
      p = e < text_.Length() ? e + 2 : text_.Length();
    }
    WriteLine(0, y, Size.x, 1, b);
  }
  if (Indicator) Indicator->SetValue(CurPos(), Modified);
}

// --- Editing ------------------------------------------------------------------

bool TEditor::InsertBuffer(std::string_view text, bool selectText) {
  // Replaces the selection, or inserts at its place when it is empty. If Splice refuses, selection
  // and cursor stay as they were.
  size_t start = selStart_;
  if (!Splice(start, selEnd_ - selStart_, text, true)) return false;
  size_t end = start + text.size();
  // A deletion that leaves a combining mark after a character joins the
  // two; the cursor goes after the whole of it.
  if (!selectText)
    while (IsJoinedMark(end)) end += static_cast<size_t>(CodePointAt(end).Bytes);
  selStart_ = selectText ? start : end;
  selEnd_ = end;
  curPtr_ = end;
  TrackCursor(false);
  return true;
}

bool TEditor::InsertText(std::string_view text, bool selectText) {
  // Text from an editor's buffer (this one's or another's in the same
  // reserve) may move as this buffer changes: it goes in as a copy.
  if (!text_.InReserve(text.data(), text.size())) return InsertBuffer(text, selectText);
  std::string copy(text);
  return InsertBuffer(copy, selectText);
}

bool TEditor::InsertFrom(TEditor* editor) {
  if (!editor) return false;
  // GetText returns a copy, so the source may move meanwhile. In the clipboard the inserted text
  // stays selected: ClipPaste inserts that selection, and the next copy replaces it.
  return InsertBuffer(editor->GetText(editor->selStart_, editor->selEnd_), IsClipboard());
}

void TEditor::DeleteSelect() {
  if (!HasSelection()) return;
  InsertBuffer({}, false);
}

void TEditor::DeleteRange(size_t from, size_t to, bool delSelect) {
  if (delSelect && HasSelection()) {
    DeleteSelect();
    return;
  }
  from = std::min(from, text_.Length());
  to = std::min(to, text_.Length());
  if (from > to) std::swap(from, to);
  if (from == to) return;
  selStart_ = from;
  selEnd_ = to;
  InsertBuffer({}, false);
}

void TEditor::NewLine() {
  size_t ls = LineStart(curPtr_);
  // Stops at the cursor, so with the cursor at column 2 of a line indented by 4 spaces the new
  // line gets 2.
  size_t i = ls;
  while (i < curPtr_ && (CharAt(i) == ' ' || CharAt(i) == '\t')) ++i;
  std::string text = "\r\n";
  if (AutoIndent) text += GetText(ls, i);
  InsertText(text, false);
}

void TEditor::TypeChar(std::string_view bytes) {
  if (bytes.empty()) return;
  if (Overwrite && !HasSelection() && curPtr_ < text_.Length() && !IsPair(curPtr_))
    selEnd_ = NextChar(curPtr_);
  InsertText(bytes, false);
}

// Puts undoDel_ back in place of the undoIns_ bytes at undoPos_. The step is not recorded, so
// there is one level and no redo. After "XY" is typed over a selected "abc" at 4, it replaces 4 to
// 6 with "abc" and leaves the cursor at 7.
void TEditor::Undo() {
  if (!HasUndo()) return;
  size_t pos = undoPos_, ins = undoIns_;
  std::string restore = std::move(undoDel_);
  undoDel_.clear();
  undoIns_ = 0;
  undoSealed_ = true;
  if (!Splice(pos, ins, restore, false)) return;
  selStart_ = selEnd_ = curPtr_ = pos + restore.size();
  TrackCursor(false);
}

size_t TEditor::PosAtMouse(TPoint global) {
  TPoint m = MakeLocal(global);
  int row = Delta.y + std::clamp(m.y, 0, std::max(Size.y - 1, 0));
  if (row >= ViewRows()) return text_.Length();
  return ViewPtr(row, Delta.x + std::max(m.x, 0));
}

void TEditor::SelectWordAt(size_t pos) {
  size_t a = pos, b = pos;
  while (a > 0 && WordCharAt(PrevChar(a))) a = PrevChar(a);
  while (b < text_.Length() && WordCharAt(b)) b = NextChar(b);
  SetSelect(a, b, false);
}

void TEditor::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.What) {
    case evMouseDown: {
      if (event.Mouse.Buttons & mbRightButton) break;
      keys_.Reset();
      if (event.Mouse.DoubleClick) {
        SelectWordAt(PosAtMouse(event.Mouse.Where));
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
        }
      } else {
        SetCurPtr(PosAtMouse(event.Mouse.Where), 0);
        // Dragging selects; past the edges the text scrolls along.
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
          TPoint m = MakeLocal(event.Mouse.Where);
          if (event.What == evMouseAuto) {
            int dy = m.y < 0 ? -1 : (m.y >= Size.y ? 1 : 0);
            int dx = m.x < 0 ? -1 : (m.x >= Size.x ? 1 : 0);
            if (dx || dy) ScrollTo(Delta.x + dx, Delta.y + dy);
          }
          SetCurPtr(PosAtMouse(event.Mouse.Where), smExtend);
        }
      }
      ClearEvent(event);
      break;
    }
    case evMouseWheel:
      if (!ContainsMouse(event)) break;
      ScrollTo(Delta.x, Delta.y + kWheelLines * event.Mouse.Wheel);
      ClearEvent(event);
      break;
    case evKeyDown: {
      const TKeyDownEvent& k = event.KeyDown;
      const TEditorKeyMap::TResult key = keys_.Translate(k);
      if (key.Kind == TEditorKeyMap::TResult::Consumed) {
        ClearEvent(event);
        break;
      }
      if (key.Kind == TEditorKeyMap::TResult::Run) {
        uint8_t mode = Moves(key.Command) && (k.ControlKeyState & kbShift) ? smExtend : 0;
        ExecCommand(key.Command, mode);
        ClearEvent(event);
        break;
      }
      unsigned char ch = k.CharCode();
      if (ch >= ' ' || ch == '\t' || k.Unicode) {
        if (readOnly_) {
          if (TProgram::Application) TProgram::Application->Tone(300, 50);
        } else {
          TypeChar(TypedText(k));
        }
        ClearEvent(event);
      }
      break;
    }
    case evCommand:
      if (ExecCommand(event.Message.Command)) ClearEvent(event);
      break;
    case evBroadcast:
      if (event.Message.Command == cmScrollBarChanged && !updatingBars_ && event.Message.InfoPtr &&
          (event.Message.InfoPtr == HScrollBar || event.Message.InfoPtr == VScrollBar)) {
        // The user moved a bar: the view scrolls, the cursor stays in the text.
        if (event.Message.InfoPtr == HScrollBar) Delta.x = HScrollBar->Value;
        if (event.Message.InfoPtr == VScrollBar) Delta.y = VScrollBar->Value;
        TPoint pos = ViewPos();
        SetCursor(pos.x - Delta.x, pos.y - Delta.y);
        DrawView();
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
