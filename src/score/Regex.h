#pragma once
#include <memory>
#include <string>
#include <string_view>

// The regular expressions of score files: PCRE2 over UTF-8, matched without
// regard to case, compiled once (with the JIT where the machine has it) and
// bounded so that no pattern can run away on a hostile header.
namespace score {

// The format's own word boundaries, "\<" and "\>", become PCRE2's; "\c"
// anywhere makes the pattern heed case. Outside a character class and
// \Q...\E only; everything else is PCRE2 syntax as written.
struct TPattern {
  std::string Text;
  bool CaseSensitive = false;
};
TPattern TranslatePattern(std::string_view pattern);

// A literal every match must contain, in lower-case ASCII, taken from the
// pattern as the format writes it; empty when none can be told for sure
// (an alternation, inline options, or nothing but classes and groups).
// Text without it cannot match, which lets many rules be passed over by
// one scan of a header.
std::string RequiredLiteral(std::string_view pattern);

// Match work allowed per attempt: a pattern that would take more (nested
// repeats on a long header) gives "no match".
inline constexpr uint32_t MatchLimit = 200000;
inline constexpr uint32_t DepthLimit = 5000;

class TRegex {
 public:
  // The compiled pattern, or null with Error saying what is wrong and where.
  static std::unique_ptr<TRegex> Compile(std::string_view pattern, std::string& error);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // Text need not be valid UTF-8: a bad sequence matches nothing but
  // itself is not an error. Threads may match at once.
  bool Matches(std::string_view text) const;
  const std::string& Literal() const { return Required; }

 private:
  TRegex() = default;
  struct TCode;
  std::unique_ptr<TCode> Code;
  std::string Required;
};

}  // namespace score
