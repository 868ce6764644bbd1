/*
 * Keeps secret text in an anonymous memory mapping of its own and zeroes it before the mapping is
 * given back. The mapping is made by the first non-empty Append, which Assign reaches after Clear.
 * A move hands the mapping over and leaves the source empty.
 */
#include "sys/Secret.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace sys {

namespace {

size_t PageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  const size_t bytes = page > 0 ? static_cast<size_t>(page) : 4096;
  // A whole number of pages at least Capacity long.
  return (TSecret::Capacity + bytes - 1) / bytes * bytes;
}

}  // namespace

void Wipe(void* data, size_t size) {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

// Growing to the present capacity does not reallocate, so the wipe reaches the old storage itself.
void Wipe(std::string& text) {
  // The bytes beyond the length may still hold text that was erased.
  text.resize(text.capacity());
  Wipe(text.data(), text.size());
  text.clear();
}

TSecret::~TSecret() {
  if (page_ == nullptr) return;
  // The wipe precedes munlock, since an unlocked page could be swapped out with its text.
  Wipe(page_, PageBytes());
  munlock(page_, PageBytes());
  munmap(page_, PageBytes());
}

TSecret::TSecret(TSecret&& other) noexcept
    : page_(std::exchange(other.page_, nullptr)), length_(std::exchange(other.length_, 0)) {}

TSecret& TSecret::operator=(TSecret&& other) noexcept {
  if (this != &other) {
    // gone takes the old page and wipes it on leaving this block.
    TSecret gone(std::move(*this));
    page_ = std::exchange(other.page_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

bool TSecret::Reserve() {
  if (page_ != nullptr) return true;
  void* page = mmap(nullptr, PageBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return false;
  // Both are best effort: an unprivileged user may have no locked memory.
  madvise(page, PageBytes(), MADV_DONTDUMP);
  mlock(page, PageBytes());
  page_ = static_cast<char*>(page);
  return true;
}

bool TSecret::Assign(std::string_view text) {
  Clear();
  return Append(text);
}

bool TSecret::Append(std::string_view text) {
  if (text.empty()) return true;
  if (!Reserve()) return false;
  const size_t room = Capacity - length_;
  const size_t n = std::min(room, text.size());
  std::memcpy(page_ + length_, text.data(), n);
  length_ += n;
  // False also when text was cut: with 1000 bytes held, appending 30 copies 24.
  return n == text.size();
}

void TSecret::Clear() {
  if (page_ != nullptr) Wipe(page_, length_);
  length_ = 0;
}

}  // namespace sys
