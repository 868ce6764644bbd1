#include "ui/editor/GapBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ui {
namespace {

constexpr size_t kSlack = 1024;         // room kept for typing after a grow
constexpr size_t kTrimAt = 4 * kSlack;  // free room that is given back

}  // namespace

void TGapBuffer::MoveGap(size_t pos) const {
  if (pos == gap_) return;
  char* d = buffer_.Data();
  if (pos < gap_)
    std::memmove(d + pos + gapLen_, d + pos, gap_ - pos);
  else
    std::memmove(d + gap_, d + gap_ + gapLen_, pos - gap_);
  gap_ = pos;
}

bool TGapBuffer::MakeRoom(size_t length) {
  if (length <= buffer_.Capacity()) return true;
  if (length > TEditorReserve::MaxBufferSize) return false;
  // Resizing keeps the front of the share, so the text goes there first.
  MoveGap(length_);
  size_t roomy = std::min(length + kSlack, TEditorReserve::MaxBufferSize);
  if (!buffer_.Resize(roomy) && !buffer_.Resize(length)) return false;
  gapLen_ = buffer_.Capacity() - length_;
  return true;
}

void TGapBuffer::Trim() {
  if (buffer_.Capacity() - length_ < kTrimAt) return;
  MoveGap(length_);
  buffer_.Resize(length_ + kSlack);
  gapLen_ = buffer_.Capacity() - length_;
}

std::string TGapBuffer::GetText(size_t from, size_t to) const {
  std::string out;
  if (from < std::min(to, length_)) out.reserve(std::min(to, length_) - from);
  CopyText(from, to, out);
  return out;
}

void TGapBuffer::CopyText(size_t from, size_t to, std::string& out) const {
  out.clear();
  to = std::min(to, length_);
  if (from >= to) return;
  const char* d = Raw();
  if (from < gap_) out.append(d + from, std::min(to, gap_) - from);
  if (to > gap_) {
    size_t a = std::max(from, gap_);
    out.append(d + a + gapLen_, to - a);
  }
}

const char* TGapBuffer::Flat() const {
  MoveGap(length_);
  return Raw();
}

size_t TGapBuffer::Find(char c, size_t from, size_t to) const {
  to = std::min(to, length_);
  while (from < to) {
    const size_t runEnd = std::min(from < gap_ ? gap_ : length_, to);
    const char* base = from < gap_ ? Raw() : Raw() + gapLen_;
    if (const void* hit = std::memchr(base + from, c, runEnd - from))
      return static_cast<size_t>(static_cast<const char*>(hit) - base);
    from = runEnd;
  }
  return to;
}

size_t TGapBuffer::FindLast(std::string_view needle) const {
  if (needle.empty() || needle.size() > length_) return std::string_view::npos;
  // Searched for by its first byte that is no line end or blank, the
  // rarer ones in a text.
  const size_t pivot = std::min(needle.find_first_not_of("\r\n "), needle.size() - 1);
  const char* flat = Flat();
  size_t end = length_ - needle.size() + 1;  // where a copy may start, from 0
  while (end > 0) {
    const void* hit = ::memrchr(flat + pivot, needle[pivot], end);
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - flat) - pivot;
    if (std::memcmp(flat + at, needle.data(), needle.size()) == 0) return at;
    end = at;
  }
  return std::string_view::npos;
}

void TGapBuffer::Replace(size_t start, size_t del, std::string_view ins) {
  const size_t newLength = length_ - del + ins.size();
  if (anchorPos_ > start) MoveAnchor(start);
  size_t from = start > 0 ? start - 1 : 0;
  int before = CountPairs(from, start + del + 1);
  MoveGap(start + del);
  gap_ = start;
  gapLen_ += del;
  if (!ins.empty()) std::memcpy(buffer_.Data() + gap_, ins.data(), ins.size());
  gap_ += ins.size();
  gapLen_ -= ins.size();
  length_ = newLength;
  lineCount_ += CountPairs(from, start + ins.size() + 1) - before;
  if (del > ins.size()) Trim();
}

void TGapBuffer::Map(const std::function<char(char)>& map) {
  MoveGap(length_);
  char* d = buffer_.Data();
  for (size_t i = 0; i < length_; ++i) d[i] = map(d[i]);
  // The mapping may make or break CR LF pairs.
  lineCount_ = CountPairs(0, length_) + 1;
  anchorPos_ = 0;
  anchorLine_ = 0;
}

int TGapBuffer::CountPairs(size_t from, size_t to) const {
  // Pairs starting at i for from <= i < to - 1.
  to = std::min(to, length_);
  if (to < 2 || from >= to - 1) return 0;
  const size_t last = to - 1;  // a pair may start before last
  // The text lies in two runs around the gap; a pair lies wholly in one
  // of them but for one that starts on the gap's last byte. Long texts (a
  // whole article) pass through here, so each run is counted straight, in
  // blocks of 255 bytes, which compilers turn into wide compares.
  const auto countRun = [](const char* p, size_t n) {
    size_t c = 0;
    while (n > 0) {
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
  if (gap_ > 0 && from < gap_ - 1) n += countRun(Raw() + from, std::min(gap_ - 1, last) - from);
  if (gap_ > 0 && from <= gap_ - 1 && gap_ - 1 < last && CharAt(gap_ - 1) == '\r' && CharAt(gap_) == '\n')
    ++n;
  const size_t after = std::max(from, gap_);
  if (after < last) n += countRun(Raw() + gapLen_ + after, last - after);
  return static_cast<int>(n);
}

void TGapBuffer::MoveAnchor(size_t pos) const {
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
  if (pos > anchorPos_)
    anchorLine_ += CountPairs(anchorPos_ > 0 ? anchorPos_ - 1 : 0, pos);
  else if (pos < anchorPos_)
    anchorLine_ -= CountPairs(pos > 0 ? pos - 1 : 0, anchorPos_);
  anchorPos_ = pos;
}

size_t TGapBuffer::LineStart(size_t pos) const {
  pos = std::min(pos, length_);
  while (pos >= 2 && !(CharAt(pos - 2) == '\r' && CharAt(pos - 1) == '\n')) --pos;
  return pos < 2 ? 0 : pos;
}

size_t TGapBuffer::LineEnd(size_t pos) const {
  pos = std::min(pos, length_);
  // A CR just before pos may still end this line (pos between CR and LF).
  size_t i = pos > 0 ? pos - 1 : 0;
  while (i < length_) {
    // The next CR, searched for on the gap's side where i lies.
    const size_t runEnd = i < gap_ ? gap_ : length_;
    const char* base = i < gap_ ? Raw() : Raw() + gapLen_;
    const void* hit = std::memchr(base + i, '\r', runEnd - i);
    if (!hit) {
      i = runEnd;
      continue;
    }
    i = static_cast<size_t>(static_cast<const char*>(hit) - base);
    if (IsPair(i)) return i;
    ++i;
  }
  return length_;
}

size_t TGapBuffer::NextLine(size_t pos) const {
  size_t e = LineEnd(pos);
  return e < length_ ? e + 2 : length_;
}

size_t TGapBuffer::PrevLine(size_t pos) const {
  size_t s = LineStart(pos);
  return s > 0 ? LineStart(s - 1) : 0;
}

int TGapBuffer::LineOf(size_t pos) const {
  MoveAnchor(pos);
  return anchorLine_;
}

size_t TGapBuffer::LinePtr(int line) const {
  line = std::clamp(line, 0, lineCount_ - 1);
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

}  // namespace ui
