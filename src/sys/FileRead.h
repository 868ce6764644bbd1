#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "sys/FileStatus.h"

namespace sys {

// Reads at most maxBytes + 1 bytes of a file into out, so that a caller can
// tell a file longer than maxBytes by out.size() > maxBytes without reading
// all of it. A missing file gives ENOENT. Only a regular file is read: a
// named pipe, a device, a socket or a directory at path (also behind a
// symbolic link) is refused without waiting, with WrongType set and a
// reason that says what it is. The open never blocks.
TFileStatus ReadFileBytes(const std::string& path, std::string& out, std::size_t maxBytes);

// Test seam: the call that reads the file's contents, so a test can make a
// read fail as a failing disk would. nullptr restores the system's read.
using TReadFunction = ssize_t (*)(int fd, void* buf, std::size_t count);
void SetFileReadFunction(TReadFunction fn);

}  // namespace sys
