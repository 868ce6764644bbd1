#pragma once
#include <cstddef>
#include <string>

#include "sys/FileStatus.h"

namespace sys {

// Reads at most maxBytes + 1 bytes of a file into out, so that a caller can
// tell a file longer than maxBytes by out.size() > maxBytes without reading
// all of it. A missing file gives ENOENT.
TFileStatus ReadFileBytes(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace sys
