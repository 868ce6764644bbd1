#include "news/Netrc.h"

#include <cctype>
#include <cstdlib>

#include "sys/PrivateFile.h"

namespace news {

namespace {

// Bigger than any hand-written file of logins.
constexpr size_t MaxNetrcBytes = 1 << 20;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Hands out the file's words one by one. A quoted word is copied into
// Scratch (a secret, since it may be a password) with its escapes undone.
class TTokens {
 public:
  explicit TTokens(std::string_view text) : text_(text) {}

  // False at the end of the text.
  bool Next(std::string_view& token, sys::TSecret& scratch) {
    for (;;) {
      while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
      if (at_ >= text_.size()) return false;
      // A # opens a comment only where a word would start: a#b is one word, while #b is skipped up
      // to the line's end.
      if (text_[at_] != '#') break;
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    }
    if (text_[at_] == '"') {
      scratch.Clear();
      ++at_;
      while (at_ < text_.size() && text_[at_] != '"') {
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
        scratch.Append(text_.substr(at_++, 1));
      }
      // Steps over the closing quote. With the quote missing, at_ ends one past the size, which
      // the >= test in the next call still takes as the end.
      ++at_;
      // This view points into scratch, so it holds only until the next quoted word is read; Parse
      // copies what it keeps.
      token = scratch.View();
      return true;
    }
    const size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    token = text_.substr(start, at_ - start);
    return true;
  }

  // Skips a macro definition: everything up to an empty line.
  void SkipMacro() {
    const size_t end = text_.find("\n\n", at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 2;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

struct TEntry {
  bool Used = false;
  std::string Login;
  sys::TSecret Password;
};

void Parse(std::string_view text, std::string_view host, TEntry& machine, TEntry& fallback) {
  TTokens tokens(text);
  sys::TSecret scratch;
  std::string_view token;
  // The entry the words now read belong to: the host's, the default, or
  // none we want.
  TEntry* current = nullptr;
  while (tokens.Next(token, scratch)) {
    if (token == "machine") {
      if (!tokens.Next(token, scratch)) break;
      // Only the first entry that matches the host is filled; the words of a later one are read
      // and dropped.
      current = !machine.Used && SameName(token, host) ? &machine : nullptr;
      if (current) current->Used = true;
    } else if (token == "default") {
      current = !fallback.Used ? &fallback : nullptr;
      if (current) current->Used = true;
    } else if (token == "macdef") {
      tokens.Next(token, scratch);
      tokens.SkipMacro();
      current = nullptr;
    } else if (token == "login" || token == "password" || token == "account") {
      const bool login = token == "login", password = token == "password";
      // The value is taken before current is checked, so a skipped entry whose password is
      // "machine" does not start a new entry.
      if (!tokens.Next(token, scratch)) break;
      if (current == nullptr) continue;
      if (login) current->Login = std::string(token);
      if (password) current->Password.Assign(token);
    }
    // Any other word is taken as noise, as other readers of the file do.
  }
}

}  // namespace

std::string NetrcPath() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  std::string path = home;
  if (path.back() != '/') path += '/';
  return path + ".netrc";
}

TNetrcLookup LookupNetrc(const std::string& path, std::string_view host) {
  TNetrcLookup lookup;
  if (path.empty()) return lookup;
  const sys::TPrivateFile file = sys::ReadPrivateFile(path, MaxNetrcBytes);
  switch (file.Outcome) {
    case sys::TPrivateFileOutcome::Read:
      break;
    case sys::TPrivateFileOutcome::NoFile:
      lookup.Outcome = TNetrcOutcome::NoFile;
      return lookup;
    case sys::TPrivateFileOutcome::Unsafe:
      lookup.Outcome = TNetrcOutcome::Unsafe;
      return lookup;
    case sys::TPrivateFileOutcome::Unreadable:
      lookup.Outcome = TNetrcOutcome::Unreadable;
      return lookup;
  }
  TEntry machine, fallback;
  Parse(std::string_view(file.Bytes.data(), file.Bytes.size()), host, machine, fallback);
  TEntry& entry = machine.Used ? machine : fallback;
  lookup.Login = entry.Login;
  lookup.Outcome =
      !entry.Login.empty() && !entry.Password.Empty() ? TNetrcOutcome::Found : TNetrcOutcome::NoEntry;
  if (lookup.Outcome == TNetrcOutcome::Found) lookup.Password = std::move(entry.Password);
  return lookup;
}

}  // namespace news
