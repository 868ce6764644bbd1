/*
 * Replaces the global operator new and delete to count the heap in use, and measures that count
 * against an adjustable budget. Each allocation adds its block's usable size and each release
 * takes the same measure off. The budget refuses nothing: an allocation beyond it still succeeds
 * when malloc does, so code that wants to hold back must ask.
 */
#include "sys/MemoryBudget.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace sys {
namespace {

// The heap's accounting: global because the replaced operator new and
// delete, which every allocation of the process goes through, keep it;
// atomic because the name-lookup thread allocates too.
std::atomic<size_t> gInUse{0};
std::atomic<size_t> gBudget{DefaultMemoryBudget};
std::atomic<size_t> gThreshold{LowMemoryReserve};

void* Allocate(size_t n) {
  // malloc(0) may return null, which would pass for a failure here.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // The usable size, not n, because Release gets only the pointer and must subtract the same
  // figure.
  gInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

void* AllocateAligned(size_t n, std::align_val_t al) {
  void* p = nullptr;
  size_t a = static_cast<size_t>(al);
  // posix_memalign rejects alignments below a pointer's size; with 8-byte pointers, 4 becomes 8.
  if (a < sizeof(void*)) a = sizeof(void*);
  if (posix_memalign(&p, a, n ? n : 1) != 0) throw std::bad_alloc();
  gInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

void Release(void* p) {
  if (!p) return;
  // Has to come before free, after which the block may not be asked about.
  gInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

size_t MemoryBudget() { return gBudget.load(); }
void SetMemoryBudget(size_t bytes) { gBudget.store(bytes); }
size_t MemoryInUse() { return gInUse.load(); }
size_t MemoryFree() {
  size_t b = gBudget.load(), u = gInUse.load();
  // The subtraction is unsigned: a budget of 100 with 120 in use would wrap to a huge number
  // instead of 0.
  return u >= b ? 0 : b - u;
}
bool MemoryLow() { return MemoryFree() < gThreshold.load(); }
size_t LowMemoryThreshold() { return gThreshold.load(); }
void SetLowMemoryThreshold(size_t bytes) { gThreshold.store(bytes); }

}  // namespace sys

void* operator new(size_t n) { return sys::Allocate(n); }
void* operator new[](size_t n) { return sys::Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return sys::Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return sys::Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t n, std::align_val_t a) { return sys::AllocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return sys::AllocateAligned(n, a); }
void operator delete(void* p) noexcept { sys::Release(p); }
void operator delete[](void* p) noexcept { sys::Release(p); }
void operator delete(void* p, size_t) noexcept { sys::Release(p); }
void operator delete[](void* p, size_t) noexcept { sys::Release(p); }
// posix_memalign blocks are also given back with free, so aligned and plain forms share Release.
void operator delete(void* p, std::align_val_t) noexcept { sys::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { sys::Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { sys::Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { sys::Release(p); }
