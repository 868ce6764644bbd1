/*
 * Reads a directory into a sorted listing and works on names and paths as text. ListDirectory
 * gathers directories and files apart, passing only files through MatchWildcard, and joins them
 * after sorting; a failure comes back as text in Error.
 */
#include "ui/widgets/DirListing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ui {
namespace fs = std::filesystem;
namespace {

// A negative char passed to tolower would be undefined, hence the inner cast.
unsigned char Fold(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y;
  }
  // A prefix sorts first, and names differing only in case fall back to byte order, so "README"
  // precedes "readme".
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  // Iterative match with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && Fold(pattern[p]) == Fold(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // The last '*' takes one more character and the match resumes behind it. For "*.txt" on
      // "a.b.txt" it grows to "a", fails at 'b', then grows to "a.b" and matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

TDirListing ListDirectory(const std::string& dir, std::string_view wildcard) {
  TDirListing out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    out.Error = ec.message();
    return out;
  }
  std::vector<TDirEntry> dirs, files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // An error code of its own lets an entry whose type cannot be read pass as a file without
    // ending the listing.
    std::error_code typeEc;
    bool isDir = it->is_directory(typeEc);  // follows links, so a link to a directory is one
    if (isDir)
      dirs.push_back({std::move(name), true});
    else if (MatchWildcard(wildcard, name))
      files.push_back({std::move(name), false});
  }
  // A failure partway returns no entries, only the reason.
  if (ec) {
    out.Error = ec.message();
    return out;
  }
  auto byName = [](const TDirEntry& a, const TDirEntry& b) { return LessIgnoringCase(a.Name, b.Name); };
  std::sort(dirs.begin(), dirs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  if (fs::path(dir).lexically_normal() != fs::path("/")) out.Entries.push_back({"..", true});
  out.Entries.insert(out.Entries.end(), dirs.begin(), dirs.end());
  out.Entries.insert(out.Entries.end(), files.begin(), files.end());
  return out;
}

std::string ExpandPath(const std::string& dir, std::string_view name) {
  fs::path p(name);
  if (!p.is_absolute()) p = fs::path(dir) / p;
  // This works on the text alone: "/a/link/.." becomes "/a" wherever the link leads. The root
  // keeps its slash.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace ui
