#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/Regex.h"

// A score file in the format several news readers share: sections of
// group patterns, and in them rules of tests on an article's overview
// headers, each rule adding its score when its tests pass.
namespace score {

// A line that could not be read. The rest of the file still applies; a
// rule with such a line in it is left out whole.
struct TScoreError {
  std::string File;
  int Line = 0;
  std::string Text;
};

// `[pattern, pattern]`: group names with `*` for any run of characters,
// compared without case; `[~...]` is every group but those.
struct TSection {
  std::vector<std::string> Patterns;
  bool Negated = false;
  bool Matches(std::string_view group) const;
};

// What a test looks at.
enum class TField : uint8_t { Subject, From, Date, MessageId, References, Newsgroup, Other };

struct TTest {
  enum class TKind : uint8_t {
    Regex,  // Field (or the header OtherName) matches Pattern
    Lines,  // more lines than Number
    Bytes,  // more bytes than Number
    Age,    // at most Number days old
    Group,  // `{:` (all of Members) or `{::` (any)
  };
  TKind Kind = TKind::Regex;
  bool Negated = false;
  TField Field = TField::Other;
  // The header name in lower case, for TField::Other.
  std::string OtherName;
  std::shared_ptr<const TRegex> Pattern;
  int64_t Number = 0;
  bool All = true;
  std::vector<TTest> Members;
  int Line = 0;
};

// Days since 1 January 1970, for the civil date given.
int32_t DayNumber(int year, int month, int day);
// An `Expires:` date, MM/DD/YYYY or DD-MM-YYYY, as a day number.
std::optional<int32_t> ReadExpiryDate(std::string_view text);

struct TRule {
  std::string File;
  int Line = 0;
  // What follows `%` on the Score line.
  std::string Name;
  int32_t Score = 0;
  // `=N`: the article gets N and no later rule counts.
  bool Stop = false;
  // `Score:` needs every test, `Score::` any one.
  bool All = true;
  // The rule counts before this day only.
  std::optional<int32_t> ExpiresDay;
  std::vector<TTest> Tests;
  // Into TScoreFile::Sections.
  size_t Section = 0;

  bool ExpiredOn(int32_t day) const { return ExpiresDay && day >= *ExpiresDay; }
};

// What reading a file gave: its text, or nothing with Why saying why
// (Missing when there is no such file).
struct TFileText {
  std::optional<std::string> Text;
  std::string Why;
  bool Missing = false;
};
using TFileReader = std::function<TFileText(const std::string& path)>;
// The files on disk, at most MaxScoreFileBytes each.
TFileReader DiskReader();
inline constexpr size_t MaxScoreFileBytes = 4u * 1024u * 1024u;
// Includes nest at most this deep (a file that includes itself stops there
// too, with an error).
inline constexpr int MaxIncludeDepth = 8;

class TScoreFile {
 public:
  // The rules of Text, read as the file Name; its includes are read with
  // Reader, relative to Name's folder.
  static TScoreFile Parse(std::string_view text, const std::string& name, const TFileReader& reader);
  // The file at Path (and what it includes). A missing file is an empty one
  // without errors; one that cannot be read is one error.
  static TScoreFile Load(const std::string& path, const TFileReader& reader = DiskReader());

  // Sections[0] is every group: rules before the first section header.
  std::vector<TSection> Sections{TSection{{"*"}, false}};
  std::vector<TRule> Rules;
  std::vector<TScoreError> Errors;
  // Every file read, the first one first (includes that could not be read
  // too, so that their coming is noticed).
  std::vector<std::string> Files;
};

// "FILE, line N: text".
std::string ErrorText(const TScoreError& error);

}  // namespace score
