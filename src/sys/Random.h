#pragma once
#include <cstddef>

// Bytes from the system's random source (the kernel's, as for keys).
namespace sys {

// Fills size bytes at data; false when the source could not give them all
// (the bytes are then not to be used).
bool RandomBytes(void* data, size_t size);

}  // namespace sys
