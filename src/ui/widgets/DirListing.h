#pragma once
#include <string>
#include <string_view>
#include <vector>

// Reading a directory for the file dialog: names filtered by a DOS-style
// wildcard, directories first, and turning a typed name into a full path.
namespace ui {

struct TDirEntry {
  std::string Name;  // as the file system has it (bytes)
  bool IsDir = false;
  friend bool operator==(const TDirEntry&, const TDirEntry&) = default;
};

struct TDirListing {
  std::vector<TDirEntry> Entries;  // ".." (except at the root), directories, files
  std::string Error;               // why the directory could not be read; empty when it could
  bool Ok() const { return Error.empty(); }
};

// '*' matches any run of characters, '?' any one; letters match either
// case, as on DOS. "*.*" and "*" match every name, also those without a dot.
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcard(std::string_view text);

// Directories are always listed; files only when they match the wildcard.
// Each group is sorted by name, ignoring case.
TDirListing ListDirectory(const std::string& dir, std::string_view wildcard);

// name resolved against dir (an absolute path) and cleaned of "." and ".."
// parts and doubled or trailing slashes. "~" is an ordinary name here.
std::string ExpandPath(const std::string& dir, std::string_view name);

}  // namespace ui
