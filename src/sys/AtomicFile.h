#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "sys/FileStatus.h"

namespace sys {

// Replaces the file at path with data so that the file is always either the
// old content or the new, never a cut-short mix: the data goes to a new
// temporary file in the same directory (created exclusively, never through a
// symbolic link found at its name), is flushed to disk, and is then renamed
// over path. On any failure the temporary file is removed, path is left as
// it was and the status carries the system's reason.
TFileStatus WriteFileAtomic(const std::string& path, std::string_view data);

// The temporary name tried on the given attempt (0, 1, ...); a name that is
// taken by anything at all is skipped for the next one.
std::string AtomicTempName(const std::string& path, int attempt);
constexpr int AtomicTempAttempts = 100;

// Test seam: the call that writes the temporary file's contents, so a test
// can make a write fail part-way. nullptr restores the system's write.
using TWriteFunction = ssize_t (*)(int fd, const void* buf, std::size_t count);
void SetAtomicWriteFunction(TWriteFunction fn);

}  // namespace sys
