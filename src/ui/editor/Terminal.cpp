/*
 * Keeps a bounded log of text lines and shows a scrollable window onto it. Bytes arrive through
 * Write, directly or by way of the stream buffer, are split into lines, and push out the oldest
 * text once bufSize_ is passed. Limit is then recomputed from the lines, and Delta, the scroll
 * position, is brought into line with it before the bars and the view are refreshed. Keys and the
 * wheel go through ScrollTo, while scroll bar broadcasts set Delta directly.
 */
#include "ui/editor/Terminal.h"

#include <algorithm>

#include "ui/core/TextCells.h"
#include "ui/widgets/ScrollBar.h"

namespace ui {

TTerminalBuf::int_type TTerminalBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (terminal_) {
    char ch = traits_type::to_char_type(c);
    terminal_->Write(std::string_view(&ch, 1));
  }
  return c;
}

// Reports all n bytes as taken even when detached, so a stream writing to a closed buffer does not
// go into an error state.
std::streamsize TTerminalBuf::xsputn(const char* s, std::streamsize n) {
  if (terminal_ && n > 0) terminal_->Write(std::string_view(s, static_cast<size_t>(n)));
  return n;
}

TTerminal::TTerminal(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar, size_t bufSize)
    : TView(bounds),
      HScrollBar(hScrollBar),
      VScrollBar(vScrollBar),
      bufSize_(bufSize),
      buf_(this),
      out_(&buf_) {
  Options |= ofSelectable;
  EventMask |= evBroadcast | evMouseWheel;
  GrowMode = gfGrowHiX | gfGrowHiY;
  // There is always at least one line, the one being written; LineCount and Append call back()
  // without checking.
  lines_.emplace_back();
  UpdateLimits();
  UpdateScrollBars();
}

TTerminal::~TTerminal() { buf_.Close(); }

int TTerminal::LineCount() const {
  int n = static_cast<int>(lines_.size());
  if (lines_.back().empty()) --n;
  return n;
}

std::string TTerminal::Text() const {
  std::string s;
  s.reserve(used_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) s += '\n';
    s += lines_[i];
  }
  return s;
}

bool TTerminal::AtEnd() const { return Delta.y + Size.y >= LineCount(); }

// used_ stays equal to the bytes of all lines plus one for each line end. A CR is stored at first
// and taken back when LF follows, so the pair is recognised even when split over two writes.
void TTerminal::Append(char c) {
  if (c == '\n') {
    std::string& last = lines_.back();
    if (!last.empty() && last.back() == '\r') {
      last.pop_back();
      --used_;
    }
    lines_.emplace_back();
  } else {
    lines_.back() += c;
  }
  ++used_;
}

void TTerminal::DropOldest() {
  int dropped = 0;
  // With bufSize_ 10 and lines of 4, 4 and 2 bytes, used_ is 12; dropping the first takes off 4 +
  // 1 and leaves 7.
  while (used_ > bufSize_ && lines_.size() > 1) {
    used_ -= lines_.front().size() + 1;
    lines_.pop_front();
    ++dropped;
  }
  if (used_ > bufSize_) {
    // One line longer than the whole buffer keeps its newest part.
    size_t cut = used_ - bufSize_;
    lines_.front().erase(0, cut);
    used_ -= cut;
  }
  // Line numbers have shifted down by the lines dropped, so a reader who has scrolled back keeps
  // seeing the same text until that text itself is dropped.
  Delta.y = std::max(0, Delta.y - dropped);
}

void TTerminal::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  // Must be asked before appending, since new lines would make the old position look scrolled
  // away. With 10 rows, 25 lines and Delta.y 15 the view follows; three more lines move it to 18.
  bool follow = AtEnd();
  for (char c : bytes) Append(c);
  DropOldest();
  UpdateLimits();
  if (follow) Delta.y = std::max(0, Limit.y - Size.y);
  UpdateScrollBars();
  DrawView();
}

void TTerminal::UpdateLimits() {
  int widest = 0;
  for (const auto& l : lines_) widest = std::max(widest, static_cast<int>(l.size()));
  Limit = {widest, LineCount()};
}

void TTerminal::ScrollTo(int x, int y) {
  // The inner max keeps the upper bound from falling below zero when the text is smaller than the
  // view. Callers rely on the clamping and pass values out of range, such as Limit.y for the end.
  x = std::clamp(x, 0, std::max(0, Limit.x - Size.x));
  y = std::clamp(y, 0, std::max(0, Limit.y - Size.y));
  if (x == Delta.x && y == Delta.y) return;
  Delta = {x, y};
  UpdateScrollBars();
  DrawView();
}

void TTerminal::UpdateScrollBars() {
  if (HScrollBar)
    HScrollBar->SetParams(Delta.x, 0, std::max(0, Limit.x - Size.x), std::max(1, Size.x - 1), 1);
  if (VScrollBar)
    VScrollBar->SetParams(Delta.y, 0, std::max(0, Limit.y - Size.y), std::max(1, Size.y - 1), 1);
}

void TTerminal::ChangeBounds(const TRect& bounds) {
  // Taken with the old size, for the same reason as in Write.
  bool follow = AtEnd();
  TView::ChangeBounds(bounds);
  if (follow) Delta.y = std::max(0, Limit.y - Size.y);
  Delta.x = std::clamp(Delta.x, 0, std::max(0, Limit.x - Size.x));
  Delta.y = std::clamp(Delta.y, 0, std::max(0, Limit.y - Size.y));
  UpdateScrollBars();
  DrawView();
}

void TTerminal::Draw() {
  uint8_t color = MapColor(wpNormalText);
  for (int y = 0; y < Size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, U' ', color, Size.x);
    size_t i = static_cast<size_t>(Delta.y + y);
    if (i < lines_.size()) {
      const std::string& l = lines_[i];
      int blanks = 0;
      const size_t skip = SkipColumns(l, Delta.x, blanks);
      if (skip < l.size()) b.MoveStr(blanks, std::string_view(l).substr(skip), color, Size.x - blanks);
    }
    WriteLine(0, y, Size.x, 1, b);
  }
}

void TTerminal::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.What) {
    case evKeyDown: {
      int page = std::max(1, Size.y - 1);
      switch (event.KeyDown.KeyCode) {
        case kbUp:
          ScrollTo(Delta.x, Delta.y - 1);
          break;
        case kbDown:
          ScrollTo(Delta.x, Delta.y + 1);
          break;
        case kbPgUp:
          ScrollTo(Delta.x, Delta.y - page);
          break;
        case kbPgDn:
          ScrollTo(Delta.x, Delta.y + page);
          break;
        case kbLeft:
          ScrollTo(Delta.x - 1, Delta.y);
          break;
        case kbRight:
          ScrollTo(Delta.x + 1, Delta.y);
          break;
        case kbHome:
          ScrollTo(0, Delta.y);
          break;
        case kbEnd:
          ScrollTo(Limit.x - Size.x, Delta.y);
          break;
        case kbCtrlPgUp:
        case kbCtrlHome:
          ScrollTo(0, 0);
          break;
        case kbCtrlPgDn:
        case kbCtrlEnd:
          ScrollTo(0, Limit.y);
          break;
        default:
          // Leaves the event uncleared, so other views can still use the key.
          return;
      }
      ClearEvent(event);
      break;
    }
    case evBroadcast:
      if (event.Message.Command == cmScrollBarChanged && event.Message.InfoPtr &&
          (event.Message.InfoPtr == HScrollBar || event.Message.InfoPtr == VScrollBar)) {
        // An axis without a bar keeps its present position. When the bars already agree with Delta
        // nothing is redrawn.
        TPoint d{HScrollBar ? HScrollBar->Value : Delta.x, VScrollBar ? VScrollBar->Value : Delta.y};
        if (d != Delta) {
          Delta = d;
          DrawView();
        }
      }
      break;
    case evMouseWheel:
      ScrollTo(Delta.x, Delta.y + 3 * event.Mouse.Wheel);
      ClearEvent(event);
      break;
    default:
      break;
  }
}

}  // namespace ui
