#define PCRE2_CODE_UNIT_WIDTH 8
#include "score/Regex.h"

#include <pcre2.h>

#include <memory>

namespace score {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters that stand for themselves in a pattern.
bool IsPlainLiteral(char c) {
  if (IsAsciiAlnum(c)) return true;
  switch (c) {
    case ' ':
    case '!':
    case '"':
    case '#':
    case '%':
    case '&':
    case '\'':
    case ',':
    case '-':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '@':
    case '_':
    case '~':
    case '`':
      return true;
    default:
      return false;
  }
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Index just past the class that starts at i ('['): a ']' right after the
// '[' or "[^" belongs to the class.
size_t SkipClass(std::string_view p, size_t i) {
  ++i;
  if (i < p.size() && p[i] == '^') ++i;
  if (i < p.size() && p[i] == ']') ++i;
  while (i < p.size() && p[i] != ']') {
    if (p[i] == '\\' && i + 1 < p.size())
      ++i;
    else if (p[i] == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      const size_t end = p.find(":]", i + 2);
      if (end != std::string_view::npos) i = end + 1;
    }
    ++i;
  }
  return i < p.size() ? i + 1 : i;
}

// The shared match limits: one context for every pattern.
pcre2_match_context* MatchContext() {
  static pcre2_match_context* context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, MatchLimit);
    pcre2_set_depth_limit(c, DepthLimit);
    return c;
  }();
  return context;
}

}  // namespace

TPattern TranslatePattern(std::string_view p) {
  TPattern out;
  out.Text.reserve(p.size() + 16);
  bool quoted = false;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      const char next = p[i + 1];
      ++i;
      if (quoted) {
        if (next == 'E') quoted = false;
        out.Text += c;
        out.Text += next;
        continue;
      }
      if (next == '<') {
        out.Text += "\\b(?=\\w)";
      } else if (next == '>') {
        out.Text += "\\b(?<=\\w)";
      } else if (next == 'c') {
        out.CaseSensitive = true;
      } else {
        if (next == 'Q') quoted = true;
        out.Text += c;
        out.Text += next;
      }
      continue;
    }
    if (c == '[' && !quoted) {
      // A class is copied as it stands: "\<" there is a plain '<'.
      const size_t end = SkipClass(p, i);
      std::string_view cls = p.substr(i, end - i);
      for (size_t k = 0; k < cls.size(); ++k) {
        if (cls[k] == '\\' && k + 1 < cls.size() && cls[k + 1] == 'c') {
          out.CaseSensitive = true;
          ++k;
          continue;
        }
        out.Text += cls[k];
      }
      i = end - 1;
      continue;
    }
    out.Text += c;
  }
  return out;
}

std::string RequiredLiteral(std::string_view p) {
  std::string best, run;
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  for (size_t i = 0; i < p.size();) {
    const char c = p[i];
    // An atom that is one literal character, and where it ends.
    char literal = 0;
    size_t next = i + 1;
    if (c == '|') return {};
    if (c == '\\') {
      if (i + 1 >= p.size()) return {};
      const char e = p[i + 1];
      next = i + 2;
      if (e == 'Q' || e == 'c') return {};
      if (!IsAsciiAlnum(e) && static_cast<unsigned char>(e) < 128 && e != '<' && e != '>') literal = e;
    } else if (c == '(') {
      // Inline options or verbs change how the rest reads.
      if (i + 1 < p.size() && (p[i + 1] == '*' || (p[i + 1] == '?' && i + 2 < p.size() && p[i + 2] != ':' &&
                                                   p[i + 2] != '=' && p[i + 2] != '!' && p[i + 2] != '<')))
        return {};
      // A group is passed over whole; what it holds need not be there.
      int depth = 0;
      size_t k = i;
      for (; k < p.size(); ++k) {
        if (p[k] == '\\') {
          ++k;
        } else if (p[k] == '[') {
          k = SkipClass(p, k) - 1;
        } else if (p[k] == '(') {
          ++depth;
        } else if (p[k] == ')' && --depth == 0) {
          break;
        }
      }
      next = k + 1;
    } else if (c == '[') {
      next = SkipClass(p, i);
    } else if (IsPlainLiteral(c)) {
      literal = c;
    }
    // What follows the atom: a repeat that may leave it out, or that
    // repeats it (then the run cannot go on past it).
    bool optional = false, repeated = false;
    if (next < p.size()) {
      const char q = p[next];
      if (q == '*' || q == '?' || q == '{') optional = true;
      if (q == '+') repeated = true;
    }
    if (literal != 0 && !optional) {
      run += Lower(literal);
      if (repeated) endRun();
    } else {
      endRun();
    }
    i = next;
    // The repeat's own characters (and a lazy or possessive mark after it).
    while (i < p.size() && (p[i] == '*' || p[i] == '+' || p[i] == '?')) ++i;
    if (i < p.size() && p[i] == '{') {
      const size_t close = p.find('}', i);
      i = close == std::string_view::npos ? p.size() : close + 1;
      while (i < p.size() && (p[i] == '+' || p[i] == '?')) ++i;
    }
  }
  endRun();
  return best;
}

struct TRegex::TCode {
  pcre2_code* Code = nullptr;
  bool Jit = false;
  ~TCode() {
    if (Code) pcre2_code_free(Code);
  }
};

TRegex::~TRegex() = default;

std::unique_ptr<TRegex> TRegex::Compile(std::string_view pattern, std::string& error) {
  const TPattern translated = TranslatePattern(pattern);
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (!translated.CaseSensitive) options |= PCRE2_CASELESS;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.Text.data()),
                                       translated.Text.size(), options, &code, &offset, nullptr);
  if (!compiled) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(code, text, sizeof text);
    error = reinterpret_cast<const char*>(text);
    return nullptr;
  }
  std::unique_ptr<TRegex> regex(new TRegex);
  regex->Code = std::make_unique<TCode>();
  regex->Code->Code = compiled;
  regex->Code->Jit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
  regex->Required = RequiredLiteral(pattern);
  return regex;
}

bool TRegex::Matches(std::string_view text) const {
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  // Each thread matches with data of its own (only whether there is a
  // match counts, so one pair of offsets serves every pattern).
  thread_local const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create(1, nullptr), pcre2_match_data_free);
  if (!data) return false;
  const int rc = Code->Jit
                     ? pcre2_jit_match(Code->Code, subject, text.size(), 0, 0, data.get(), MatchContext())
                     : pcre2_match(Code->Code, subject, text.size(), 0, 0, data.get(), MatchContext());
  // Anything else, the limits reached included, is no match.
  return rc >= 0;
}

}  // namespace score
