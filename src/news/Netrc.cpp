/*
 * Looks up a host's login in a netrc file, reading it whole, splitting it into words and wiping
 * the bytes afterwards. LookupNetrc opens the file, checks it through the descriptor and reads it;
 * Parse then draws words from TTokens and fills one entry for the host and one for the default.
 * The host's entry wins whenever there is one, even if it is incomplete.
 */
#include "news/Netrc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace news {

namespace {

// Bigger than any hand-written file of logins.
constexpr off_t MaxNetrcBytes = 1 << 20;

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
  // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG test then refuses.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    lookup.Outcome = errno == ENOENT ? TNetrcOutcome::NoFile : TNetrcOutcome::Unreadable;
    return lookup;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxNetrcBytes) {
    close(fd);
    lookup.Outcome = TNetrcOutcome::Unreadable;
    return lookup;
  }
  // One group or other bit is enough: mode 0640 is refused, 0600 passes.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(fd);
    lookup.Outcome = TNetrcOutcome::Unsafe;
    return lookup;
  }
  std::vector<char> bytes(static_cast<size_t>(status.st_size));
  size_t got = 0;
  bool failed = false;
  // read may return less than asked for, so it is repeated; a file that shrank meanwhile ends the
  // loop with got below the size.
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (failed) {
    sys::Wipe(bytes.data(), bytes.size());
    lookup.Outcome = TNetrcOutcome::Unreadable;
    return lookup;
  }
  TEntry machine, fallback;
  Parse(std::string_view(bytes.data(), got), host, machine, fallback);
  // Has to come after Parse, whose tokens point into these bytes.
  sys::Wipe(bytes.data(), bytes.size());
  TEntry& entry = machine.Used ? machine : fallback;
  lookup.Login = entry.Login;
  lookup.Outcome =
      !entry.Login.empty() && !entry.Password.Empty() ? TNetrcOutcome::Found : TNetrcOutcome::NoEntry;
  if (lookup.Outcome == TNetrcOutcome::Found) lookup.Password = std::move(entry.Password);
  return lookup;
}

}  // namespace news
