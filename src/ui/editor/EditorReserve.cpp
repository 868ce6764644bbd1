/*
 * Divides one heap block among editor buffers that lie in it back to back. A buffer joins with
 * zero capacity when constructed, changes size through Resize and leaves when destroyed. used_ is
 * the sum of all capacities, so it is also the offset where the next share starts.
 */
#include "ui/editor/EditorReserve.h"

#include <algorithm>
#include <cstring>

namespace ui {

TEditorReserve::TEditorReserve(size_t size)
    : block_(std::make_unique<char[]>(size ? size : 1)), size_(size) {}

TEditorReserve::~TEditorReserve() {
  // Shares normally go first; any left over must not point at a dead block.
  for (TEditorBuffer* s : shares_) {
    s->capacity_ = 0;
    s->offset_ = 0;
  }
}

TEditorReserve& TEditorReserve::Shared() {
  static TEditorReserve reserve;
  return reserve;
}

void TEditorReserve::Attach(TEditorBuffer* share) {
  share->offset_ = used_;
  share->capacity_ = 0;
  shares_.push_back(share);
}

void TEditorReserve::Detach(TEditorBuffer* share) {
  // Shrinks first, because Resize needs the share still listed to find those behind it.
  Resize(share, 0);
  shares_.erase(std::find(shares_.begin(), shares_.end(), share));
}

bool TEditorReserve::Resize(TEditorBuffer* share, size_t capacity) {
  if (capacity > MaxBufferSize) return false;
  if (capacity == share->capacity_) return true;
  if (capacity > share->capacity_ && capacity - share->capacity_ > Free()) return false;
  size_t end = share->offset_ + share->capacity_;
  size_t newEnd = share->offset_ + capacity;
  // With shares of 10, 20 and 30 bytes and the second grown to 25, 30 bytes move from offset 30 to
  // 35 and used_ becomes 65.
  std::memmove(block_.get() + newEnd, block_.get() + end, used_ - end);
  auto it = std::find(shares_.begin(), shares_.end(), share);
  for (++it; it != shares_.end(); ++it) (*it)->offset_ = (*it)->offset_ - end + newEnd;
  used_ = used_ - end + newEnd;
  share->capacity_ = capacity;
  return true;
}

TEditorBuffer::TEditorBuffer(TEditorReserve& reserve) : reserve_(&reserve) { reserve_->Attach(this); }
TEditorBuffer::~TEditorBuffer() { reserve_->Detach(this); }

bool TEditorBuffer::Resize(size_t capacity) { return reserve_->Resize(this, capacity); }

}  // namespace ui
