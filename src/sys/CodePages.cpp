#include "sys/CodePages.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sys {
namespace {

struct TSearch {
  uintptr_t Address = 0;
  size_t PageSize = 4096;
  size_t Released = 0;
};

bool Holds(const dl_phdr_info& info, uintptr_t address) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info.dlpi_phdr[i];
    const uintptr_t start = info.dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && address >= start && address - start < ph.p_memsz) return true;
  }
  return false;
}

// Relocations written into the text make its pages the process's own
// copies: unmapping those would lose the writes.
bool WritesReadOnlyPages(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info.dlpi_phdr[i];
    if (ph.p_type != PT_DYNAMIC) continue;
    for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL) != 0)) return true;
  }
  return false;
}

int Release(dl_phdr_info* info, size_t, void* data) {
  auto& search = *static_cast<TSearch*>(data);
  if (!Holds(*info, search.Address)) return 0;
  // The program itself (no name) runs all the time; leave it be.
  if (!info->dlpi_name || !*info->dlpi_name || WritesReadOnlyPages(*info)) return 1;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
    // Whole pages inside the segment only: a page it shares with a
    // writable neighbour keeps that neighbour's data.
    const uintptr_t mask = ~static_cast<uintptr_t>(search.PageSize - 1);
    const uintptr_t start = (info->dlpi_addr + ph.p_vaddr + search.PageSize - 1) & mask;
    const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz) & mask;
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
      search.Released += end - start;
  }
  return 1;
}

}  // namespace

size_t ReleaseLibraryPages(const void* address) {
  if (!address) return 0;
  TSearch search;
  search.Address = reinterpret_cast<uintptr_t>(address);
  if (const long page = sysconf(_SC_PAGESIZE); page > 0) search.PageSize = static_cast<size_t>(page);
  dl_iterate_phdr(Release, &search);
  return search.Released;
}

}  // namespace sys
