/*
 * Edits text held in a gap buffer, with lines ended by CR LF pairs. Keys, mouse and commands
 * arrive in HandleEvent and become cursor moves through SetSelect or edits through InsertBuffer.
 * Insertions and deletions go through Splice, which keeps the line count, the line anchor and the
 * undo record in step with the bytes. Positions are byte offsets that take no account of the gap;
 * lines and columns are worked out from them on demand. Update then passes the result to the
 * cursor, scroll bars, indicator and commands.
 */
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

constexpr size_t kSlack = 1024;         // room kept for typing after a grow
// Well above kSlack, so a buffer trimmed to 1024 free bytes is not resized at each deletion:
// another 3072 bytes must go first.
constexpr size_t kTrimAt = 4 * kSlack;  // free room that is given back
constexpr int kMinHLimit = 256;         // columns the horizontal bar covers at least
constexpr int kWheelLines = 3;
constexpr int kTabWidth = 8;

// Which prefix key the last key was, if any; KeyToCommand uses it up on the next one.
enum : uint8_t { ksNone = 0, ksCtrlK, ksCtrlQ };
// Key-map results that are prefixes rather than commands.
enum : uint16_t { kcPrefixK = 0xFFF0, kcPrefixQ = 0xFFF1, kcIgnore = 0xFFF2 };

// Find and Replace take these from the dialog's answer, set or clear efDoReplace themselves and
// keep the other bits of EditorFlags.
constexpr uint16_t kSearchOptions = efCaseSensitive | efWholeWordsOnly | efPromptOnReplace | efReplaceAll;

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // Letters and digits, the underscore, and the accented letters of the PC set.
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
         (u >= 0x80 && u <= 0xA5);
}

// Folds ASCII letters only; bytes of the upper PC set compare by exact value.
unsigned char Upper(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
}

// Relies on the movement commands being numbered in one unbroken run.
bool IsMovement(uint16_t command) { return command >= cmCharLeft && command <= cmTextEnd; }

}  // namespace

// Answers each question with cmCancel until the program sets a dialog of its own, so Find and
// Replace do nothing.
uint16_t DefaultEditorDialog(uint16_t, void*) { return cmCancel; }

TEditorDialog EditorDialog = DefaultEditorDialog;
// An editor like the others, which ClipCopy writes to and ClipPaste reads from; while it is null
// both do nothing.
TEditor* Clipboard = nullptr;
// Shared by all editors, like the two strings below, so a search begun in one window can be
// repeated in another with cmSearchAgain.
uint16_t EditorFlags = efBackupFiles | efPromptOnReplace;
std::string FindStr;
std::string ReplaceStr;

TEditor::TEditor(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar, TIndicator* indicator)
    : TView(bounds), HScrollBar(hScrollBar), VScrollBar(vScrollBar), Indicator(indicator) {
  GrowMode = gfGrowHiX | gfGrowHiY;
  Options |= ofSelectable;
  EventMask = evMouseDown | evKeyDown | evCommand | evBroadcast | evMouseWheel;
  ShowCursor();
  Update();
}

TEditor::~TEditor() {
  // Other editors reach the clipboard through this pointer and would otherwise use a destroyed
  // one.
  if (Clipboard == this) Clipboard = nullptr;
  // An editor that goes while its window is active takes its commands
  // along; they would otherwise stay offered with nothing to act on.
  if (GetState(sfActive)) DisableCommands(TEditor::EditorCommandSet());
}

// IsValid matters to cmValid alone; this class objects to no other command.
bool TEditor::Valid(uint16_t command) { return command != cmValid || IsValid; }

// --- The gap buffer ---------------------------------------------------------

void TEditor::MoveGap(size_t pos) const {
  // Moves the bytes between the old and the new place to the other side of the gap. The text stays
  // the same, which is why this can be const. With gap_ 10, gapLen_ 4 and pos 7, bytes 7 to 9 go
  // to 11 to 13. The ranges may overlap, hence memmove. Raw pointers into the text do not stay
  // valid across it.
  if (pos == gap_) return;
  char* d = buffer_.Data();
  if (pos < gap_)
    std::memmove(d + pos + gapLen_, d + pos, gap_ - pos);
  else
    std::memmove(d + gap_, d + gap_ + gapLen_, pos - gap_);
  gap_ = pos;
}

// Here length is that of the whole text to come, not of the addition. On failure the text is
// intact, though the gap may have moved to its end.
bool TEditor::Room(size_t length) {
  if (length <= buffer_.Capacity()) return true;
  if (length > TEditorReserve::MaxBufferSize) return false;
  // Resizing keeps the front of the share, so the text goes there first.
  MoveGap(length_);
  // Asks for spare room first and settles for the bare length if that is refused.
  size_t roomy = std::min(length + kSlack, TEditorReserve::MaxBufferSize);
  if (!buffer_.Resize(roomy) && !buffer_.Resize(length)) return false;
  gapLen_ = buffer_.Capacity() - length_;
  return true;
}

void TEditor::Trim() {
  if (buffer_.Capacity() - length_ < kTrimAt) return;
  MoveGap(length_);
  buffer_.Resize(length_ + kSlack);
  // Measured from the capacity there really is, so the gap is right whether or not Resize
  // succeeded.
  gapLen_ = buffer_.Capacity() - length_;
}

std::string TEditor::GetText(size_t from, size_t to) const {
  to = std::min(to, length_);
  if (from >= to) return {};
  std::string out;
  out.reserve(to - from);
  const char* d = Raw();
  // The part before the gap, then the part after it; either may be empty.
  if (from < gap_) out.append(d + from, std::min(to, gap_) - from);
  if (to > gap_) {
    size_t a = std::max(from, gap_);
    out.append(d + a + gapLen_, to - a);
  }
  return out;
}

int TEditor::CountPairs(size_t from, size_t to) const {
  // Pairs starting at i for from <= i < to - 1.
  to = std::min(to, length_);
  // With to at 0, to - 1 would wrap around; below two bytes no pair fits anyway.
  if (to < 2 || from >= to - 1) return 0;
  const size_t last = to - 1;  // a pair may start before last
  // The text lies in two runs around the gap; a pair lies wholly in one
  // of them but for one that starts on the gap's last byte. Long texts (a
  // whole article) pass through here, so each run is counted straight, in
  // blocks of 255 bytes, which compilers turn into wide compares.
  const auto countRun = [](const char* p, size_t n) {
    size_t c = 0;
    while (n > 0) {
      // At most 255 hits in a block, so the eight-bit counter cannot overflow.
      const size_t m = std::min<size_t>(n, 255);
      uint8_t block = 0;
      for (size_t k = 0; k < m; ++k) block += static_cast<uint8_t>((p[k] == '\r') & (p[k + 1] == '\n'));
      c += block;
      p += m;
      n -= m;
    }
    return c;
  };
  size_t n = 0;
  // Stops one short of the gap, because countRun also reads the byte after each one it tests.
  if (gap_ > 0 && from < gap_ - 1) n += countRun(Raw() + from, std::min(gap_ - 1, last) - from);
  if (gap_ > 0 && from <= gap_ - 1 && gap_ - 1 < last && CharAt(gap_ - 1) == '\r' && CharAt(gap_) == '\n')
    ++n;
  const size_t after = std::max(from, gap_);
  if (after < last) n += countRun(Raw() + gapLen_ + after, last - after);
  return static_cast<int>(n);
}

void TEditor::MoveAnchor(size_t pos) const {
  // The line of p is the number of CR LF pairs that end at or before p.
  pos = std::min(pos, length_);
  // Counting starts from the nearest known place: the anchor, or the
  // text's start or end (a jump to either end of a long text is then free).
  if (pos < anchorPos_ && pos < anchorPos_ - pos) {
    anchorPos_ = 0;
    anchorLine_ = 0;
  } else if (pos > anchorPos_ && length_ - pos < pos - anchorPos_) {
    anchorPos_ = length_;
    anchorLine_ = lineCount_ - 1;
  }
  // Starting one byte before the lower place catches a pair that this place splits. In "a\r\nb",
  // going from 2 to 3 counts pairs that start at 1, so the line goes from 0 to 1.
  if (pos > anchorPos_)
    anchorLine_ += CountPairs(anchorPos_ > 0 ? anchorPos_ - 1 : 0, pos);
  else if (pos < anchorPos_)
    anchorLine_ -= CountPairs(pos > 0 ? pos - 1 : 0, anchorPos_);
  anchorPos_ = pos;
}

// Replaces del bytes at start with ins. Returns false, with text and undo record unchanged, when
// there is no room. The bytes of ins must not lie in this buffer, since Room and MoveGap shift its
// contents; InsertText makes a copy for that case. Cursor, selection and screen are left to the
// caller.
bool TEditor::Splice(size_t start, size_t del, std::string_view ins, bool recordUndo) {
  start = std::min(start, length_);
  del = std::min(del, length_ - start);
  size_t newLength = length_ - del + ins.size();
  if (newLength > TEditorReserve::MaxBufferSize || !Room(newLength)) {
    EditorDialog(edOutOfMemory, nullptr);
    return false;
  }
  // Must come before the bytes go, since it reads the text about to be deleted.
  if (recordUndo && CanUndo) RecordUndo(start, del, ins.size());
  // Pulls the anchor back while the old text still stands; an anchor at or before start keeps its
  // line number through the change.
  if (anchorPos_ > start) MoveAnchor(start);
  // A CR just before start may gain or lose its LF, and so may one at the end of the changed part,
  // so the count reaches a byte further on both sides. Inserting "\n" at 2 after "a\r" counts from
  // 1: no pair before, one after, and lineCount_ grows by one.
  size_t from = start > 0 ? start - 1 : 0;
  int before = CountPairs(from, start + del + 1);
  // With the gap right behind the deleted bytes, moving its start back takes them in without
  // copying.
  MoveGap(start + del);
  gap_ = start;
  gapLen_ += del;
  if (!ins.empty()) std::memcpy(buffer_.Data() + gap_, ins.data(), ins.size());
  gap_ += ins.size();
  gapLen_ -= ins.size();
  length_ = newLength;
  lineCount_ += CountPairs(from, start + ins.size() + 1) - before;
  Modified = true;
  if (del > ins.size()) Trim();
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
  Splice(0, length_, {}, false);
  // The old record's positions refer to text that is gone.
  undoPos_ = undoIns_ = 0;
  undoDel_.clear();
  undoSealed_ = true;
  // If this fails the editor is left empty, as the old text has been dropped already.
  bool ok = Splice(0, 0, text, false);
  curPtr_ = selStart_ = selEnd_ = 0;
  Selecting = false;
  Delta = {0, 0};
  Modified = false;
  Update();
  return ok;
}

void TEditor::MapText(const std::function<char(char)>& map) {
  // With the gap at the end the text is one run from the buffer's start. Mapping byte for byte
  // keeps the length, so cursor and selection offsets still hold.
  MoveGap(length_);
  char* d = buffer_.Data();
  for (size_t i = 0; i < length_; ++i) d[i] = map(d[i]);
  // The mapping may make or break CR LF pairs.
  lineCount_ = CountPairs(0, length_) + 1;
  anchorPos_ = 0;
  anchorLine_ = 0;
  Update();
}

// --- Lines and characters -----------------------------------------------------

size_t TEditor::LineStart(size_t pos) const {
  // Steps back until the two bytes before pos are CR LF. A place between CR and LF belongs to the
  // line they end. In "ab\r\ncd", 6 gives 4 and 3 gives 0.
  pos = std::min(pos, length_);
  while (pos >= 2 && !(CharAt(pos - 2) == '\r' && CharAt(pos - 1) == '\n')) --pos;
  return pos < 2 ? 0 : pos;
}

// Returns the place of the CR that ends the line, or length_ on the last line; NextLine and Draw
// tell the two apart by comparing with length_.
size_t TEditor::LineEnd(size_t pos) const {
  pos = std::min(pos, length_);
  // A CR just before pos may still end this line (pos between CR and LF).
  size_t i = pos > 0 ? pos - 1 : 0;
  while (i < length_) {
    // The next CR, searched for on the gap's side where i lies.
    const size_t runEnd = i < gap_ ? gap_ : length_;
    // Shifted so that base + i is the byte at text position i on either side of the gap.
    const char* base = i < gap_ ? Raw() : Raw() + gapLen_;
    const void* hit = std::memchr(base + i, '\r', runEnd - i);
    if (!hit) {
      i = runEnd;
      continue;
    }
    i = static_cast<size_t>(static_cast<const char*>(hit) - base);
    if (IsPair(i)) return i;
    // A CR without its LF does not end a line.
    ++i;
  }
  return length_;
}

size_t TEditor::NextLine(size_t pos) const {
  size_t e = LineEnd(pos);
  return e < length_ ? e + 2 : length_;
}

size_t TEditor::PrevLine(size_t pos) const {
  size_t s = LineStart(pos);
  // Place s - 1 lies between the CR and LF that end the line above, so LineStart goes back to that
  // line's beginning.
  return s > 0 ? LineStart(s - 1) : 0;
}

// Copies up to four bytes, the longest UTF-8 sequence, since the gap may split a character. A pos
// beyond length_ would make the subtraction wrap around.
TTextChar TEditor::CodePointAt(size_t pos) const {
  char bytes[4];
  const size_t n = std::min<size_t>(4, length_ - pos);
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
  return Utf8Text && pos < length_ && static_cast<unsigned char>(CharAt(pos)) >= 0x80 &&
         CodePointAt(pos).Width == 0;
}

// A mark at the start of the text or of a line has no character to join.
bool TEditor::IsJoinedMark(size_t pos) const {
  return pos > 0 && !(pos >= 2 && IsPair(pos - 2)) && IsMark(pos);
}

size_t TEditor::NextChar(size_t pos) const {
  if (pos >= length_) return length_;
  if (IsPair(pos)) return pos + 2;
  if (!Utf8Text) return pos + 1;
  // A character with the combining marks over it is one step.
  pos += static_cast<unsigned char>(CharAt(pos)) < 0x80 ? 1 : static_cast<size_t>(CodePointAt(pos).Bytes);
  while (IsMark(pos)) pos += static_cast<size_t>(CodePointAt(pos).Bytes);
  return pos;
}

size_t TEditor::PrevChar(size_t pos) const {
  pos = std::min(pos, length_);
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
  if (pos >= length_) return false;
  const char c = CharAt(pos);
  if (!Utf8Text || static_cast<unsigned char>(c) < 0x80) return IsWordChar(c);
  const TTextChar ch = CodePointAt(pos);
  // A byte that is not UTF-8 counts as its PC character.
  if (ch.Bytes == 1) return IsWordChar(c);
  return IsLetterOrDigit(ch.Ch);
}

// Leaves the word at pos, if there is one, then skips separators, line breaks included, to the
// next word. In "foo, bar", 0 gives 5.
size_t TEditor::NextWord(size_t pos) const {
  while (pos < length_ && WordCharAt(pos)) pos = NextChar(pos);
  while (pos < length_ && !WordCharAt(pos)) pos = NextChar(pos);
  return pos;
}

// Goes back over separators first and then over a word, so from inside a word it lands on that
// word's start.
size_t TEditor::PrevWord(size_t pos) const {
  pos = std::min(pos, length_);
  while (pos > 0 && !WordCharAt(PrevChar(pos))) pos = PrevChar(pos);
  while (pos > 0 && WordCharAt(PrevChar(pos))) pos = PrevChar(pos);
  return pos;
}

int TEditor::LineOf(size_t pos) const {
  // Leaves the anchor at pos, so the next question about a place nearby has little to count.
  MoveAnchor(pos);
  return anchorLine_;
}

size_t TEditor::LinePtr(int line) const {
  line = std::clamp(line, 0, lineCount_ - 1);
  // Walks line by line from the anchor, whose line number is known, and leaves the anchor at the
  // start of the line found.
  size_t p = LineStart(anchorPos_);
  int n = anchorLine_;
  while (n < line) {
    p = NextLine(p);
    ++n;
  }
  while (n > line) {
    p = PrevLine(p);
    --n;
  }
  anchorPos_ = p;
  anchorLine_ = n;
  return p;
}

int TEditor::CharPos(size_t lineStart, size_t pos) const {
  int col = 0;
  for (size_t i = lineStart; i < pos && i < length_;) {
    const auto b = static_cast<unsigned char>(CharAt(i));
    if (b == '\t') {
      // On to the next multiple of 8: from column 3, 3 | 7 is 7 and one more is 8; from column 8
      // it gives 16.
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

// The reverse of CharPos. A line too short for the column gives its end, before the CR LF. On a
// line that begins with a tab, column 5 gives the tab itself, since the next place is at column 8.
size_t TEditor::CharPtr(size_t lineStart, int column) const {
  size_t p = lineStart;
  int col = 0;
  while (col < column && p < length_ && !IsPair(p)) {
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

// --- Cursor, selection, scrolling ---------------------------------------------

void TEditor::SetSelect(size_t from, size_t to, bool cursorAtStart) {
  from = std::min(from, length_);
  to = std::min(to, length_);
  if (from > to) std::swap(from, to);
  size_t cur = cursorAtStart ? from : to;
  // A cursor jump seals the undo region, so edits before and after it are not undone together.
  // InsertBuffer sets these fields directly, which lets typing run on as one region.
  if (cur != curPtr_) undoSealed_ = true;
  selStart_ = from;
  selEnd_ = to;
  curPtr_ = cur;
  Update();
}

void TEditor::SetCurPtr(size_t pos, uint8_t selectMode) {
  pos = std::min(pos, length_);
  if ((selectMode & smExtend) || Selecting) {
    // The end without the cursor stays fixed. With 5 to 9 selected and the cursor at 9, extending
    // to 3 selects 3 to 5 with the cursor at 3.
    size_t anchor = curPtr_ == selStart_ ? selEnd_ : selStart_;
    if (pos < anchor)
      SetSelect(pos, anchor, true);
    else
      SetSelect(anchor, pos, false);
  } else {
    SetSelect(pos, pos, false);
  }
}

// Follows the cursor's column, not the longest line, so no scan of the text is needed.
int TEditor::HLimit() const { return std::max(kMinHLimit, CurPos().x + 1); }

void TEditor::ScrollTo(int x, int y) {
  // The inner max keeps the upper bound from falling below 0 when the text is smaller than the
  // view.
  x = std::clamp(x, 0, std::max(HLimit() - Size.x, 0));
  y = std::clamp(y, 0, std::max(lineCount_ - Size.y, 0));
  if (x != Delta.x || y != Delta.y) {
    Delta = {x, y};
    DrawView();
  }
  Update();
}

void TEditor::TrackCursor(bool center) {
  TPoint pos = CurPos();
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
    VScrollBar->SetParams(Delta.y, 0, std::max(lineCount_ - Size.y, 0), std::max(Size.y - 1, 1), 1);
  updatingBars_ = false;
}

// Brings what is shown into step with text, cursor and scroll position. SetSelect and ScrollTo end
// here; Splice does not and leaves it to its callers.
void TEditor::Update() {
  TPoint pos = CurPos();
  SetCursor(pos.x - Delta.x, pos.y - Delta.y);
  if (Overwrite)
    BlockCursor();
  else
    NormalCursor();
  UpdateScrollBars();
  if (Indicator) Indicator->SetValue(pos, Modified);
  // An editor in an inactive window must not change the commands offered for the active one.
  if (GetState(sfActive)) UpdateCommands();
  DrawView();
}

void TEditor::SetModified(bool modified) {
  Modified = modified;
  Update();
}

void TEditor::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  keyState_ = ksNone;
  Update();
}

void TEditor::ChangeBounds(const TRect& bounds) {
  SetBounds(bounds);
  // A larger view could reach past the last line or column; the scroll position is pulled back,
  // but not below 0.
  Delta.x = std::max(0, std::min(Delta.x, HLimit() - Size.x));
  Delta.y = std::max(0, std::min(Delta.y, lineCount_ - Size.y));
  Update();
}

// --- Drawing ------------------------------------------------------------------

void TEditor::Draw() {
  uint8_t normal = MapColor(wpNormalText);
  // A read-only editor shows its selection in the scroll-arrow colour.
  uint8_t selected = MapColor(readOnly_ ? wpScrollArrows : wpSelectedText);
  TDrawBuffer b;
  size_t p = LinePtr(Delta.y);
  // The first column past the view. Columns are counted from the line's start, so text hidden on
  // the left is walked through too, or tabs would come out at the wrong width.
  const int right = Delta.x + Size.x;
  for (int y = 0; y < Size.y; ++y) {
    b.MoveChar(0, U' ', normal, Size.x);
    if (Delta.y + y < lineCount_) {
      size_t e = LineEnd(p);
      int col = 0;
      for (size_t i = p; i < e && col < right;) {
        const char c = CharAt(i);
        const uint8_t attr = (i >= selStart_ && i < selEnd_) ? selected : normal;
        if (c >= 32 && c < 127) {
          // Printable ASCII, most of any text: its own glyph, one cell.
          if (col >= Delta.x) b[col - Delta.x] = TCell{static_cast<char32_t>(c), attr};
          ++i;
          ++col;
          continue;
        }
        // Control codes, and high bytes when the text is not UTF-8, take one cell with their PC
        // glyph.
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
          // The cell before may be the second half of a wide character; the mark belongs on the
          // first.
          if (x >= 0 && x < Size.x && b[x].Ch == WideCharTail) --x;
          if (x >= 0 && x < Size.x) AddMark(b[x], ch.Ch);
          continue;
        }
        const int next = col + ch.Width;
        if (c != '\t' && ch.Width == 2 && col >= Delta.x && next <= right) {
          b[col - Delta.x] = TCell{ch.Ch, attr};
          b[col + 1 - Delta.x] = TCell{WideCharTail, attr};
          WideCellsDrawn = true;
        } else {
          // A tab, or half of a wide character at an edge of the view, is
          // blanks.
          const char32_t shown = (c == '\t' || ch.Width == 2) ? U' ' : ch.Ch;
          // Clips to the view: with Delta.x 4, a tab from column 3 fills columns 4 to 7.
          for (int x = std::max(col, Delta.x); x < std::min(next, right); ++x)
            b[x - Delta.x] = TCell{shown, attr};
        }
        col = next;
      }
      // Does what NextLine would, without searching for the line's end again.
      p = e < length_ ? e + 2 : length_;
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
  if (!buffer_.Reserve().Holds(text.data(), text.size())) return InsertBuffer(text, selectText);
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
  // Backspace and Del with a selection remove that and nothing more.
  if (delSelect && HasSelection()) {
    DeleteSelect();
    return;
  }
  from = std::min(from, length_);
  to = std::min(to, length_);
  if (from > to) std::swap(from, to);
  if (from == to) return;
  // Set directly, since SetSelect would move the cursor on a forward delete and so seal the undo
  // region.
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
  // Selecting the character at the cursor makes the insertion replace it. At the end of a line
  // nothing is selected, so the CR LF stays and the line grows.
  if (Overwrite && !HasSelection() && curPtr_ < length_ && !IsPair(curPtr_)) selEnd_ = NextChar(curPtr_);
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

bool TEditor::ClipCopy() {
  if (!Clipboard || Clipboard == this || !HasSelection()) return false;
  bool ok = Clipboard->InsertFrom(this);
  Selecting = false;
  Update();
  return ok;
}

void TEditor::ClipCut() {
  // With no clipboard, or no room in it, ClipCopy returns false and the text stays.
  if (ClipCopy()) DeleteSelect();
}

void TEditor::ClipPaste() {
  if (Clipboard && Clipboard != this && Clipboard->HasSelection()) InsertFrom(Clipboard);
}

// --- Search and replace -------------------------------------------------------

size_t TEditor::MatchAt(size_t at, std::string_view findStr, bool matchCase) const {
  // Returns the end of the match, or 0 for none; a real end is above 0 because Search turns away
  // an empty findStr. The bytes are read straight from Raw(), so the gap must be at the end of the
  // text, where Search has put it.
  if (matchCase || !Utf8Text) {
    if (at + findStr.size() > length_) return 0;
    const char* d = Raw();
    size_t k = 0;
    if (matchCase)
      while (k < findStr.size() && d[at + k] == findStr[k]) ++k;
    else
      while (k < findStr.size() && Upper(d[at + k]) == Upper(findStr[k])) ++k;
    if (k < findStr.size()) return 0;
  } else {
    // Character by character, so that a letter matches its other case
    // whatever the length of either in bytes.
    size_t i = at;
    for (size_t k = 0; k < findStr.size();) {
      if (i >= length_) return 0;
      const TTextChar want = ui::CharAt(findStr, k);
      const TTextChar have = CodePointAt(i);
      if (UpperCase(want.Ch) != UpperCase(have.Ch)) return 0;
      // Each side advances by its own byte count, so the match may be longer or shorter than
      // findStr.
      k += static_cast<size_t>(want.Bytes);
      i += static_cast<size_t>(have.Bytes);
    }
    return IsJoinedMark(i) ? 0 : i;
  }
  // A match ends with a whole character, not before its marks.
  const size_t end = at + findStr.size();
  return IsJoinedMark(end) ? 0 : end;
}

bool TEditor::Search(std::string_view findStr, uint16_t options) {
  // In UTF-8 the other case of a letter may take fewer bytes, so the length test is kept to
  // single-byte text.
  if (findStr.empty() || (!Utf8Text && findStr.size() > length_)) return false;
  MoveGap(length_);
  const bool matchCase = options & efCaseSensitive;
  // Runs from the cursor to the end of the text and does not wrap around. UTF-8 text is stepped by
  // code point, so that a match does not begin inside one.
  for (size_t i = curPtr_; i < length_;
       i = Utf8Text ? i + static_cast<size_t>(CodePointAt(i).Bytes) : i + 1) {
    const size_t end = MatchAt(i, findStr, matchCase);
    if (end == 0) continue;
    if (options & efWholeWordsOnly) {
      // No word character may touch the match on either side; at the ends of the text there is
      // none to test.
      if ((i > 0 && WordCharAt(PrevChar(i))) || (end < length_ && WordCharAt(end))) continue;
    }
    // The cursor goes behind the match, so a repeated search carries on from there.
    SetSelect(i, end, false);
    TrackCursor(true);
    return true;
  }
  return false;
}

void TEditor::DoSearchReplace() {
  uint16_t flags = EditorFlags;
  // Searching again after a replace elsewhere must not replace here.
  if (readOnly_) flags &= static_cast<uint16_t>(~efDoReplace);
  uint16_t answer;
  do {
    // Ends the loop when nothing is found, or when the search is not meant to replace.
    answer = cmCancel;
    if (!Search(FindStr, flags)) {
      // Replacing all runs until a search fails, so that failure is not reported.
      if ((flags & (efReplaceAll | efDoReplace)) != (efReplaceAll | efDoReplace))
        EditorDialog(edSearchFailed, nullptr);
    } else if (flags & efDoReplace) {
      answer = cmYes;
      if (flags & efPromptOnReplace) {
        TPoint at = MakeGlobal(Cursor);
        answer = EditorDialog(edReplacePrompt, &at);
      }
      // The match is selected, so this replaces it and puts the cursor behind the new text, which
      // is not searched again: replacing "a" with "aa" comes to an end. When replacing all, an
      // answer other than cmYes or cmCancel skips this match and goes on.
      if (answer == cmYes && !InsertText(ReplaceStr, false)) answer = cmCancel;
    }
  } while (answer != cmCancel && (flags & efReplaceAll));
}

void TEditor::Find() {
  TFindDialogRec rec{FindStr, EditorFlags};
  if (EditorDialog(edFind, &rec) == cmCancel) return;
  FindStr = rec.Find.substr(0, MaxFindStrLen);
  // Clears efDoReplace, so a later cmSearchAgain finds without replacing; Replace sets it for the
  // opposite effect.
  EditorFlags =
      static_cast<uint16_t>((EditorFlags & ~(kSearchOptions | efDoReplace)) | (rec.Options & kSearchOptions));
  DoSearchReplace();
}

void TEditor::Replace() {
  TReplaceDialogRec rec{FindStr, ReplaceStr, EditorFlags};
  if (EditorDialog(edReplace, &rec) == cmCancel) return;
  FindStr = rec.Find.substr(0, MaxFindStrLen);
  ReplaceStr = rec.Replace.substr(0, MaxReplaceStrLen);
  EditorFlags =
      static_cast<uint16_t>((EditorFlags & ~kSearchOptions) | (rec.Options & kSearchOptions) | efDoReplace);
  DoSearchReplace();
}

// --- Commands -----------------------------------------------------------------

TCommandSet TEditor::EditorCommandSet() const {
  return TCommandSet{cmCut, cmCopy, cmPaste, cmClear, cmUndo, cmFind, cmReplace, cmSearchAgain};
}

void TEditor::UpdateCommands() {
  TCommandSet on, off;
  auto set = [&](uint16_t cmd, bool enable) { enable ? on.EnableCmd(cmd) : off.EnableCmd(cmd); };
  // Cut, Copy, Paste and Clear are off in the clipboard's own editor, which neither copies to nor
  // pastes from itself.
  bool clip = IsClipboard();
  set(cmUndo, !readOnly_ && CanUndo && HasUndo());
  set(cmCut, !clip && !readOnly_ && HasSelection());
  set(cmCopy, !clip && HasSelection());
  set(cmClear, !clip && !readOnly_ && HasSelection());
  set(cmPaste, !clip && !readOnly_ && Clipboard && Clipboard->HasSelection());
  set(cmFind, true);
  set(cmSearchAgain, true);
  set(cmReplace, !readOnly_);
  // Each command above is in one of the two sets, so none keeps a state left by another editor.
  EnableCommands(on);
  DisableCommands(off);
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

// What a read-only editor refuses. The selection and mode commands are among them, though they
// change no text.
bool TEditor::Changes(uint16_t command) const {
  switch (command) {
    case cmCut:
    case cmPaste:
    case cmUndo:
    case cmClear:
    case cmReplace:
    case cmNewLine:
    case cmBackSpace:
    case cmDelChar:
    case cmDelWord:
    case cmDelStart:
    case cmDelEnd:
    case cmDelLine:
    case cmInsMode:
    case cmStartSelect:
    case cmHideSelect:
    case cmIndentMode:
      return true;
    default:
      return false;
  }
}

void TEditor::MoveLines(int lines, uint8_t selectMode) {
  TPoint pos = CurPos();
  int target = std::clamp(pos.y + lines, 0, lineCount_ - 1);
  // Up on the first line or down on the last leaves the column alone too.
  if (target == pos.y) return;
  size_t ls = LinePtr(target);
  // The column is the cursor's present one, so after passing a short line it is that line's end.
  SetCurPtr(CharPtr(ls, pos.x), selectMode);
}

bool TEditor::ExecCommand(uint16_t command, uint8_t selectMode) {
  // The range test needs the commands from cmNewLine to cmIndentMode to be numbered with no
  // unrelated ones between them.
  bool known = IsMovement(command) || (command >= cmNewLine && command <= cmIndentMode) || command == cmCut ||
               command == cmCopy || command == cmPaste || command == cmClear || command == cmUndo ||
               command == cmFind || command == cmReplace || command == cmSearchAgain;
  if (!known) return false;
  // Counts as handled, so HandleEvent clears the event.
  if (readOnly_ && Changes(command)) return true;
  switch (command) {
    case cmCharLeft:
      SetCurPtr(PrevChar(curPtr_), selectMode);
      break;
    case cmCharRight:
      SetCurPtr(NextChar(curPtr_), selectMode);
      break;
    case cmWordLeft:
      SetCurPtr(PrevWord(curPtr_), selectMode);
      break;
    case cmWordRight:
      SetCurPtr(NextWord(curPtr_), selectMode);
      break;
    case cmLineStart:
      SetCurPtr(LineStart(curPtr_), selectMode);
      break;
    case cmLineEnd:
      SetCurPtr(LineEnd(curPtr_), selectMode);
      break;
    case cmLineUp:
      MoveLines(-1, selectMode);
      break;
    case cmLineDown:
      MoveLines(1, selectMode);
      break;
    case cmPageUp:
    case cmPageDown: {
      // One line of the old page stays in view. View and cursor move by the same amount, so away
      // from the text's ends the cursor keeps its row: with Size.y 20 and the top at 40, page down
      // gives 59.
      int page = std::max(Size.y - 1, 1) * (command == cmPageUp ? -1 : 1);
      int top = Delta.y;
      MoveLines(page, selectMode);
      ScrollTo(Delta.x, top + page);
      TrackCursor(false);
      break;
    }
    case cmTextStart:
      SetCurPtr(0, selectMode);
      break;
    case cmTextEnd:
      SetCurPtr(length_, selectMode);
      break;
    case cmNewLine:
      NewLine();
      break;
    case cmBackSpace:
      DeleteRange(PrevChar(curPtr_), curPtr_, true);
      break;
    case cmDelChar:
      DeleteRange(curPtr_, NextChar(curPtr_), true);
      break;
    case cmDelWord:
      DeleteRange(curPtr_, NextWord(curPtr_), false);
      break;
    case cmDelStart:
      DeleteRange(LineStart(curPtr_), curPtr_, false);
      break;
    case cmDelEnd:
      DeleteRange(curPtr_, LineEnd(curPtr_), false);
      break;
    case cmDelLine:
      // Takes the CR LF along, so the line below moves up; the last line has none and is just
      // emptied.
      DeleteRange(LineStart(curPtr_), NextLine(curPtr_), false);
      break;
    case cmInsMode:
      Overwrite = !Overwrite;
      Update();
      break;
    case cmStartSelect:
      // Empties the selection at the cursor; once Selecting is set, SetCurPtr extends it from
      // here.
      SetSelect(curPtr_, curPtr_, false);
      Selecting = true;
      break;
    case cmHideSelect:
      Selecting = false;
      SetSelect(curPtr_, curPtr_, false);
      break;
    case cmIndentMode:
      AutoIndent = !AutoIndent;
      break;
    case cmCut:
      ClipCut();
      break;
    case cmCopy:
      ClipCopy();
      break;
    case cmPaste:
      ClipPaste();
      break;
    case cmClear:
      DeleteSelect();
      break;
    case cmUndo:
      Undo();
      break;
    case cmFind:
      Find();
      break;
    case cmReplace:
      Replace();
      break;
    case cmSearchAgain:
      DoSearchReplace();
      break;
    default:
      break;
  }
  // SetCurPtr does not scroll, so the view follows here; edits have done it in InsertBuffer.
  if (IsMovement(command)) TrackCursor(false);
  return true;
}

uint16_t TEditor::KeyToCommand(const TKeyDownEvent& key) {
  // A prefix lasts for one key: it is cleared whatever that key is, and HandleEvent sets it again
  // when the result is a prefix.
  uint8_t state = keyState_;
  keyState_ = ksNone;
  unsigned char ch = key.CharCode();
  if (state != ksNone) {
    // The second key of a prefix: a letter, plain or with Ctrl.
    char letter = 0;
    // Ctrl-B arrives as 2 and gives 'A' + 1, so ^K ^B and ^K b mean the same.
    if (ch >= 1 && ch <= 26)
      letter = static_cast<char>('A' + ch - 1);
    else if (ch >= 'a' && ch <= 'z')
      letter = static_cast<char>(ch - 32);
    else if (ch >= 'A' && ch <= 'Z')
      letter = static_cast<char>(ch);
    if (state == ksCtrlK) {
      switch (letter) {
        case 'B':
          return cmStartSelect;
        case 'H':
          return cmHideSelect;
        default:
          return kcIgnore;
      }
    }
    switch (letter) {
      case 'A':
        return cmReplace;
      case 'C':
        return cmTextEnd;
      case 'D':
        return cmLineEnd;
      case 'F':
        return cmFind;
      case 'H':
        return cmDelStart;
      case 'R':
        return cmTextStart;
      case 'S':
        return cmLineStart;
      case 'Y':
        return cmDelEnd;
      default:
        return kcIgnore;
    }
  }
  switch (key.KeyCode) {
    case kbLeft:
      return cmCharLeft;
    case kbRight:
      return cmCharRight;
    case kbCtrlLeft:
      return cmWordLeft;
    case kbCtrlRight:
      return cmWordRight;
    case kbHome:
      return cmLineStart;
    case kbEnd:
      return cmLineEnd;
    case kbUp:
      return cmLineUp;
    case kbDown:
      return cmLineDown;
    case kbPgUp:
      return cmPageUp;
    case kbPgDn:
      return cmPageDown;
    case kbCtrlPgUp:
    case kbCtrlHome:
      return cmTextStart;
    case kbCtrlPgDn:
    case kbCtrlEnd:
      return cmTextEnd;
    case kbIns:
      return cmInsMode;
    case kbDel:
      return cmDelChar;
    case kbShiftIns:
      return cmPaste;
    case kbShiftDel:
      return cmCut;
    case kbCtrlIns:
      return cmCopy;
    case kbCtrlDel:
      return cmClear;
    case kbCtrlBack:
      return cmUndo;
    case kbBack:
      return cmBackSpace;
    case kbEnter:
      return cmNewLine;
    default:
      break;
  }
  if (key.ScanCode() == 0 && ch >= ' ') return 0;  // a character without a key of its own
  // Keeps its character code from being read as a control letter below.
  if (key.KeyCode == kbOtherChar) return 0;
  // WordStar control letters.
  switch (ch) {
    case 1:
      return cmWordLeft;  // ^A
    case 3:
      return cmPageDown;  // ^C
    case 4:
      return cmCharRight;  // ^D
    case 5:
      return cmLineUp;  // ^E
    case 6:
      return cmWordRight;  // ^F
    case 7:
      return cmDelChar;  // ^G
    case 8:
      return cmBackSpace;  // ^H
    case 11:
      return kcPrefixK;  // ^K
    case 12:
      return cmSearchAgain;  // ^L
    case 13:
      return cmNewLine;  // ^M
    case 15:
      return cmIndentMode;  // ^O
    case 17:
      return kcPrefixQ;  // ^Q
    case 18:
      return cmPageUp;  // ^R
    case 19:
      return cmCharLeft;  // ^S
    case 20:
      return cmDelWord;  // ^T
    case 21:
      return cmUndo;  // ^U
    case 22:
      return cmInsMode;  // ^V
    case 24:
      return cmLineDown;  // ^X
    case 25:
      return cmDelLine;  // ^Y
    default:
      // Tab ends up here too, and HandleEvent types it.
      return 0;
  }
}

size_t TEditor::PosAtMouse(TPoint global) {
  TPoint m = MakeLocal(global);
  // Rows above or below the view count as its first or last row; during a drag HandleEvent scrolls
  // further lines in.
  int line = Delta.y + std::clamp(m.y, 0, std::max(Size.y - 1, 0));
  if (line >= lineCount_) return length_;
  return CharPtr(LinePtr(line), Delta.x + std::max(m.x, 0));
}

void TEditor::SelectWordAt(size_t pos) {
  // Grows both ways from pos. Right behind a word the first loop still takes that word in, so in
  // "foo bar" place 3 selects 0 to 3. With no word on either side the selection is empty.
  size_t a = pos, b = pos;
  while (a > 0 && WordCharAt(PrevChar(a))) a = PrevChar(a);
  while (b < length_ && WordCharAt(b)) b = NextChar(b);
  SetSelect(a, b, false);
}

void TEditor::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.What) {
    case evMouseDown: {
      if (event.Mouse.Buttons & mbRightButton) break;
      keyState_ = ksNone;
      if (event.Mouse.DoubleClick) {
        SelectWordAt(PosAtMouse(event.Mouse.Where));
        // Uses up the drag, so moving the mouse before release does not change the selected word.
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
        }
      } else {
        // Sets the fixed end the drag extends from, unless Selecting is on, when the click itself
        // extends.
        SetCurPtr(PosAtMouse(event.Mouse.Where), 0);
        // Dragging selects; past the edges the text scrolls along.
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
          TPoint m = MakeLocal(event.Mouse.Where);
          // One line or column for each auto event, so the text runs on while the pointer rests
          // outside.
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
      uint16_t command = KeyToCommand(k);
      if (command == kcPrefixK || command == kcPrefixQ) {
        keyState_ = command == kcPrefixK ? ksCtrlK : ksCtrlQ;
        ClearEvent(event);
        break;
      }
      if (command == kcIgnore) {  // an unknown second key of a prefix
        ClearEvent(event);
        break;
      }
      if (command != 0) {
        // Shift extends the selection for movement commands alone; Shift-Ins and Shift-Del carry
        // it too but mean Paste and Cut.
        uint8_t mode = IsMovement(command) && (k.ControlKeyState & kbShift) ? smExtend : 0;
        ExecCommand(command, mode);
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
        // Cleared in a read-only editor as well, so the character goes no further.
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
        // Delta is set directly because ScrollTo would end in Update, which sets the bars again.
        if (event.Message.InfoPtr == VScrollBar) Delta.y = VScrollBar->Value;
        TPoint pos = CurPos();
        SetCursor(pos.x - Delta.x, pos.y - Delta.y);
        DrawView();
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
