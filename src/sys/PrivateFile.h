#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Reading a file that holds secrets (passwords, keys): it is used only
// when nobody but its owner may read it, as the programs that share
// ~/.netrc do.
namespace sys {

enum class TPrivateFileOutcome {
  Read,        // Bytes holds the whole file
  NoFile,      // there is no such file
  Unsafe,      // group or others may read or write it: not read
  Unreadable,  // not a regular file, larger than allowed, or reading failed
};

// The file's bytes; they are wiped when the object goes.
struct TPrivateFile {
  TPrivateFileOutcome Outcome = TPrivateFileOutcome::NoFile;
  std::vector<char> Bytes;
  TPrivateFile() = default;
  TPrivateFile(TPrivateFile&&) = default;
  TPrivateFile& operator=(TPrivateFile&&) = delete;
  ~TPrivateFile();
};

// Reads the file at path, of at most maxBytes, never waiting on a pipe or
// a device.
TPrivateFile ReadPrivateFile(const std::string& path, size_t maxBytes);

}  // namespace sys
