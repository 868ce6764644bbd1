#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class TEditorBuffer;

// The memory all editor texts live in: one block set aside at start-up, so
// that editors can grow without starving the rest of the program and the
// rest of the program cannot starve the editors. The shares of the editors
// are kept packed one after another; a share that grows or shrinks moves
// the shares behind it.
class TEditorReserve {
 public:
  static constexpr size_t DefaultSize = 73728;  // 4,608 paragraphs
  // The largest text one editor may hold.
  static constexpr size_t MaxBufferSize = 65520;

  explicit TEditorReserve(size_t size = DefaultSize);
  ~TEditorReserve();
  TEditorReserve(const TEditorReserve&) = delete;
  TEditorReserve& operator=(const TEditorReserve&) = delete;

  // The program's reserve, made on first use; start-up touches it first
  // thing so that it is taken before anything else.
  static TEditorReserve& Shared();

  size_t Size() const { return size_; }
  size_t Used() const { return used_; }
  size_t Free() const { return size_ - used_; }
  // Whether bytes lie in the reserve, where a share's resize may move them.
  bool Holds(const char* bytes, size_t count) const {
    const auto at = reinterpret_cast<uintptr_t>(bytes);
    const auto begin = reinterpret_cast<uintptr_t>(block_.get());
    return count > 0 && at < begin + size_ && at + count > begin;
  }

 private:
  friend class TEditorBuffer;
  void Attach(TEditorBuffer* share);
  void Detach(TEditorBuffer* share);
  bool Resize(TEditorBuffer* share, size_t capacity);

  std::unique_ptr<char[]> block_;
  size_t size_;
  size_t used_ = 0;
  std::vector<TEditorBuffer*> shares_;  // in the order they lie in the block
};

// One editor's share of a reserve. Its bytes move when a share before it
// changes size, so keep the share and ask for Data() each time; never keep
// the pointer across a Resize of any share.
class TEditorBuffer {
 public:
  explicit TEditorBuffer(TEditorReserve& reserve = TEditorReserve::Shared());
  ~TEditorBuffer();
  TEditorBuffer(const TEditorBuffer&) = delete;
  TEditorBuffer& operator=(const TEditorBuffer&) = delete;

  // Inline: the editor reads its text byte by byte through these.
  char* Data() { return reserve_->block_.get() + offset_; }
  const char* Data() const { return reserve_->block_.get() + offset_; }
  size_t Capacity() const { return capacity_; }
  // Makes the share exactly `capacity` bytes, keeping its first bytes.
  // False, with nothing changed, when it would pass MaxBufferSize or the
  // reserve has no room.
  bool Resize(size_t capacity);
  TEditorReserve& Reserve() const { return *reserve_; }

 private:
  friend class TEditorReserve;
  TEditorReserve* reserve_;
  size_t offset_ = 0;
  size_t capacity_ = 0;
};

}  // namespace ui
