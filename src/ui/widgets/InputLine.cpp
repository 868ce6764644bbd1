#include "ui/widgets/InputLine.h"

#include <algorithm>
#include <cstring>

#include "sys/Secret.h"
#include "ui/core/Group.h"
#include "ui/core/Program.h"
#include "ui/core/TextCells.h"

namespace ui {
namespace {

constexpr char32_t kLeftArrow = U'\u25C4', kRightArrow = U'\u25BA';
constexpr int kMaxRecordLen = 255;  // the length byte's limit
// The tone of a character that does not fit.
constexpr int kFullToneHz = 300;
constexpr int kFullToneMs = 50;

// Only a blank separates words, so punctuation counts as part of a word for the Ctrl+arrow moves.
bool IsWordChar(char c) { return c != ' '; }

}  // namespace

// A maxLen of 300 becomes 255 and a negative one becomes 0.
TInputLine::TInputLine(const TRect& bounds, int maxLen, uint16_t inputOptions)
    : TView(bounds), MaxLen(std::clamp(maxLen, 0, kMaxRecordLen)), InputOptions(inputOptions) {
  State |= sfCursorVis;
  Options |= ofSelectable | ofFirstClick;
  // Room for the longest text up front: typing never reallocates, so no
  // part of a secret is left behind in freed memory.
  if (Masked()) Data.reserve(static_cast<size_t>(MaxLen) + 1);
}

TInputLine::~TInputLine() {
  if (Masked()) WipeData();
}

// The offsets return to 0 together with the text, since they would otherwise point past its end.
// Nothing is redrawn here.
void TInputLine::WipeData() {
  sys::Wipe(Data);
  CurPos = FirstPos = SelStart = SelEnd = 0;
  anchor_ = 0;
}

TPalette TInputLine::GetPalette() const {
  // Passive, active, selected text, arrows.
  static const char p[] = {static_cast<char>(wpInputNormal), static_cast<char>(wpInputNormal),
                           static_cast<char>(wpInputSelected), static_cast<char>(wpInputArrows)};
  return TPalette(p, sizeof p);
}

// Turns a byte range into screen columns, which differ as soon as a character takes several bytes.
// An empty or reversed range gives 0.
int TInputLine::Columns(int from, int to) const {
  if (from >= to) return 0;
  const std::string_view text =
      std::string_view(Data).substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  if (!Masked()) return TextWidth(text);
  // One asterisk a character.
  int n = 0;
  for (size_t at = 0; at < text.size(); at = NextCharPos(text, at)) ++n;
  return n;
}

int TInputLine::Next(int pos) const { return static_cast<int>(NextCharPos(Data, static_cast<size_t>(pos))); }

int TInputLine::Prev(int pos) const { return static_cast<int>(PrevCharPos(Data, static_cast<size_t>(pos))); }

bool TInputLine::CanScroll(int delta) const {
  if (delta < 0) return FirstPos > 0;
  // The 2 stands for the arrow columns. In a view 12 wide, 11 columns of remaining text make 13,
  // so it scrolls; 10 just fit.
  if (delta > 0) return Columns(FirstPos, static_cast<int>(Data.size())) + 2 > Size.x;
  return false;
}

void TInputLine::Draw() {
  bool focused = GetState(sfFocused);
  // The numbers given to MapColor here are places in GetPalette's table, counted from 1.
  uint8_t color = MapColor(focused ? 2 : 1);
  TDrawBuffer b;
  b.MoveChar(0, U' ', color, Size.x);
  int room = std::max(0, Size.x - 2);
  if (FirstPos < static_cast<int>(Data.size())) {
    if (Masked())
      b.MoveChar(1, U'*', color, std::min(room, Columns(FirstPos, static_cast<int>(Data.size()))));
    else
      b.MoveStr(1, std::string_view(Data).substr(static_cast<size_t>(FirstPos)), color, room);
  }
  if (CanScroll(1)) b.MoveChar(Size.x - 1, kRightArrow, MapColor(4), 1);
  if (focused) {
    if (CanScroll(-1)) b.MoveChar(0, kLeftArrow, MapColor(4), 1);
    // Selection ends left of the view are pulled to its first text column. With one-column
    // characters, FirstPos 5 and a selection of 3 to 9, l is 0 and r is 4, so columns 1 to 4 are
    // coloured.
    int l = SelStart <= FirstPos ? 0 : Columns(FirstPos, SelStart);
    int r = std::min(room, SelEnd <= FirstPos ? 0 : Columns(FirstPos, SelEnd));
    if (l < r) b.PutAttribute(l + 1, MapColor(3), r - l);
  }
  WriteLine(0, 0, Size.x, Size.y, b);
  Cursor = {Columns(FirstPos, CurPos) + 1, 0};
}

// Restores the invariants after an edit or move. CurPos is clamped first because the scrolling
// depends on it, and SelEnd last because SelStart is its lower bound. With Size.x 12, FirstPos 0
// and CurPos 15 in one-column text, FirstPos advances to 5, leaving 10 columns before the cursor.
void TInputLine::AdjustFirst() {
  int len = static_cast<int>(Data.size());
  CurPos = std::clamp(CurPos, 0, len);
  if (FirstPos > CurPos) FirstPos = CurPos;
  // The cursor stays in view: at most Size.x - 2 columns after FirstPos.
  while (FirstPos < CurPos && Columns(FirstPos, CurPos) > Size.x - 2) FirstPos = Next(FirstPos);
  FirstPos = std::clamp(FirstPos, 0, std::max(0, len));
  SelStart = std::clamp(SelStart, 0, len);
  SelEnd = std::clamp(SelEnd, SelStart, len);
}

void TInputLine::SelectAll(bool enable) {
  SelStart = 0;
  SelEnd = enable ? static_cast<int>(Data.size()) : 0;
  CurPos = SelEnd;
  // With the anchor at the start, Shift+Left right after selecting everything shortens the
  // selection from its end.
  anchor_ = 0;
  FirstPos = 0;
  AdjustFirst();
  DrawView();
}

void TInputLine::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  // The selection follows the field as it is selected or deselected, and also its window's
  // activation, but then only for the field that is selected.
  if (aState == sfSelected || (aState == sfActive && GetState(sfSelected))) SelectAll(enable);
}

size_t TInputLine::DataSize() { return static_cast<size_t>(MaxLen) + 1; }

void TInputLine::GetData(void* rec) {
  auto* p = static_cast<unsigned char*>(rec);
  size_t n = std::min(Data.size(), static_cast<size_t>(MaxLen));
  // The whole record is cleared first, so rec must have room for DataSize bytes. With MaxLen 5,
  // "abc" is stored as 3, a, b, c, 0, 0.
  std::memset(p, 0, DataSize());
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, Data.data(), n);
}

void TInputLine::SetData(const void* rec) {
  const auto* p = static_cast<const unsigned char*>(rec);
  // A length byte larger than MaxLen is cut to it, so no more than DataSize bytes of the record
  // are read.
  size_t n = std::min(static_cast<size_t>(p[0]), static_cast<size_t>(MaxLen));
  // Wiped before the assignment, because a shorter new text would leave the end of the old one in
  // the buffer.
  if (Masked()) sys::Wipe(Data.data(), Data.size());
  Data.assign(reinterpret_cast<const char*>(p + 1), n);
  SelectAll(true);
}

// Leaves FirstPos alone and does not redraw; HandleEvent does both through AdjustFirst and
// DrawView after the key.
void TInputLine::DeleteSelection() {
  if (!HasSelection()) return;
  Data.erase(static_cast<size_t>(SelStart), static_cast<size_t>(SelEnd - SelStart));
  CurPos = SelStart;
  SelStart = SelEnd = 0;
}

void TInputLine::MoveCursor(int pos, bool extend) {
  int len = static_cast<int>(Data.size());
  pos = std::clamp(pos, 0, len);
  if (extend) {
    // The anchor is the end that stays put, set when a selection begins. From 4, Shift+Right
    // selects 4 to 5; Shift+Left empties that again, and another one starts anew at 4 and selects
    // 3 to 4.
    if (!HasSelection()) anchor_ = CurPos;
    CurPos = pos;
    SelStart = std::min(anchor_, CurPos);
    SelEnd = std::max(anchor_, CurPos);
  } else {
    CurPos = pos;
    SelStart = SelEnd = 0;
  }
}

// Gives -1 on or left of the left arrow column, 1 on or right of the right one, and 0 over the
// text.
int TInputLine::MouseDelta(const TEvent& event) const {
  TPoint m = MakeLocal(event.Mouse.Where);
  if (m.x <= 0) return -1;
  if (m.x >= Size.x - 1) return 1;
  return 0;
}

int TInputLine::MousePos(const TEvent& event) const {
  TPoint m = MakeLocal(event.Mouse.Where);
  const std::string_view shown = std::string_view(Data).substr(
      static_cast<size_t>(std::min<int>(FirstPos, static_cast<int>(Data.size()))));
  // Column 1 holds the character at FirstPos. With one-byte, one-column characters and FirstPos 5,
  // a click on column 4 gives 8.
  int pos = FirstPos + static_cast<int>(ColumnsToBytes(shown, std::max(m.x, 1) - 1));
  return std::clamp(pos, 0, static_cast<int>(Data.size()));
}

void TInputLine::RefuseTyping() {
  TProgram* app = TProgram::Application;
  if (!app) return;
  // The characters typed or pasted behind it would not fit either: they go
  // at once, under one tone, rather than a key at a time.
  app->Tone(kFullToneHz, kFullToneMs);
  app->Driver().DropTypedText();
}

void TInputLine::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (!GetState(sfSelected)) return;
  int len = static_cast<int>(Data.size());
  if (event.What == evMouseDown) {
    int delta = MouseDelta(event);
    if (delta != 0 && CanScroll(delta)) {
      // The arrows scroll while held.
      do {
        int d = MouseDelta(event);
        if (d == delta && CanScroll(d)) {
          FirstPos = d < 0 ? Prev(FirstPos) : Next(FirstPos);
          DrawView();
        }
      } while (MouseEvent(event, evMouseAuto));
    } else if (event.Mouse.DoubleClick) {
      SelectAll(true);
    } else {
      anchor_ = MousePos(event);
      CurPos = anchor_;
      SelStart = SelEnd = 0;
      AdjustFirst();
      DrawView();
      while (MouseEvent(event, evMouseMove | evMouseAuto)) {
        int d = MouseDelta(event);
        if (event.What == evMouseAuto && d != 0 && CanScroll(d))
          FirstPos = d < 0 ? Prev(FirstPos) : Next(FirstPos);
        CurPos = MousePos(event);
        SelStart = std::min(anchor_, CurPos);
        SelEnd = std::max(anchor_, CurPos);
        AdjustFirst();
        DrawView();
      }
    }
    ClearEvent(event);
    return;
  }
  if (event.What != evKeyDown) return;

  bool shift = (event.KeyDown.ControlKeyState & kbShift) != 0;
  uint16_t key = event.KeyDown.KeyCode;
  unsigned char ch = event.KeyDown.CharCode();
  switch (key) {
    case kbLeft:
      MoveCursor(Prev(CurPos), shift);
      break;
    case kbRight:
      MoveCursor(Next(CurPos), shift);
      break;
    case kbHome:
      MoveCursor(0, shift);
      break;
    case kbEnd:
      MoveCursor(len, shift);
      break;
    case kbCtrlLeft: {
      if (Masked()) {
        MoveCursor(0, shift);
        break;
      }
      int p = CurPos;
      while (p > 0 && !IsWordChar(Data[static_cast<size_t>(p - 1)])) --p;
      while (p > 0 && IsWordChar(Data[static_cast<size_t>(p - 1)])) --p;
      MoveCursor(p, shift);
      break;
    }
    case kbCtrlRight: {
      if (Masked()) {
        MoveCursor(len, shift);
        break;
      }
      int p = CurPos;
      while (p < len && IsWordChar(Data[static_cast<size_t>(p)])) ++p;
      while (p < len && !IsWordChar(Data[static_cast<size_t>(p)])) ++p;
      MoveCursor(p, shift);
      break;
    }
    case kbBack:
      if (HasSelection()) {
        DeleteSelection();
      } else if (CurPos > 0) {
        const int from = Prev(CurPos);
        Data.erase(static_cast<size_t>(from), static_cast<size_t>(CurPos - from));
        CurPos = from;
      }
      break;
    case kbDel:
      if (HasSelection())
        DeleteSelection();
      else if (CurPos < len)
        Data.erase(static_cast<size_t>(CurPos), static_cast<size_t>(Next(CurPos) - CurPos));
      break;
    case kbIns:
      SetState(sfCursorIns, !GetState(sfCursorIns));
      break;
    default:
      if (key == CtrlKeyCode('Y') || (ch == 0x19 && event.KeyDown.ScanCode() == 0)) {
        Data.clear();
        CurPos = 0;
        SelStart = SelEnd = 0;
      } else if ((ch >= 32 && ch != 127) || event.KeyDown.Unicode || key == kbOtherChar) {
        const std::string typed = TypedText(event.KeyDown);
        bool overwrite = GetState(sfCursorIns);
        if (HasSelection() && !typed.empty()) {
          DeleteSelection();
          overwrite = false;
        }
        // The field holds MaxLen bytes: a character that does not fit
        // whole is refused.
        const int replaced = overwrite && CurPos < static_cast<int>(Data.size()) ? Next(CurPos) - CurPos : 0;
        if (!typed.empty() &&
            static_cast<int>(Data.size() - static_cast<size_t>(replaced) + typed.size()) <= MaxLen) {
          Data.replace(static_cast<size_t>(CurPos), static_cast<size_t>(replaced), typed);
          CurPos += static_cast<int>(typed.size());
        } else if (!typed.empty()) {
          RefuseTyping();
        }
        // A refused character is still taken, so it cannot fall through
        // to a button's hot letter.
      } else {
        return;
      }
      break;
  }
  AdjustFirst();
  DrawView();
  ClearEvent(event);
}

}  // namespace ui
