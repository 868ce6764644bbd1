#pragma once
#include <cstddef>

// A library used in bursts (SQLite, while a list opens or an article is
// kept) need not stay resident between them: its read-only pages are
// unmapped from this process, and the next call maps them again from the
// system's file cache, not the disk.
namespace sys {

// Unmaps the pages of the read-only segments of the shared library that
// holds Address; the bytes of address space given back. Nothing (0) for
// the program itself, an address in no library, or a library whose
// read-only pages may hold writes (text relocations).
size_t ReleaseLibraryPages(const void* address);

}  // namespace sys
