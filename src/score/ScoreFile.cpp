/*
 * Reads score files into sections, rules and tests, and gathers errors with file and line instead
 * of stopping at the first. Load fetches the text through a reader and hands it to Parse, whose
 * parser passes each line to the handler for a section, an include, a group or a keyword. A rule
 * is built up over several lines as the one pending rule and reaches the result only when Finish
 * finds it whole. Includes run through the same parser, so they share its section and result. The
 * date and group matching functions at the end keep no state.
 */
#include "score/ScoreFile.h"

#include <cerrno>
#include <charconv>
#include <limits>

#include "sys/FileRead.h"

namespace score {

namespace {

// A carriage return is trimmed at the end only, which lets files with CRLF line ends read like any
// other.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// `*` for any run of characters; everything else as it is, without case.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  // On a mismatch the run of the last star grows by one character and matching resumes after the
  // star. With "a*c" and "abbc", resume moves from 1 to 2 to 3, where the "c" fits. Going back to
  // the last star is enough, so no recursion is needed.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && Lower(pattern[p]) == Lower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// from_chars takes no leading plus, so it is removed first. The whole text must be used up: "12x"
// fails, and so does a number too large for T.
template <typename T>
bool ReadInteger(std::string_view text, T& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The slash is kept so that a relative path can be appended directly; a path without one gives an
// empty folder.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct TPending {
  TRule Rule;
  bool Active = false;
  // A line of it could not be read: it is left out, its other lines are
  // passed over quietly.
  bool Broken = false;
  // Tests or groups came after the Score line (Expires must come first).
  bool PastScore = false;
  // The open `{:` groups, innermost last, with the line each opened on.
  std::vector<std::pair<TTest, int>> Groups;
};

class TParser {
 public:
  // Both arguments are held by reference and must outlive the parser.
  TParser(TScoreFile& out, const TFileReader& reader) : Out(out), Reader(reader) {}
  void File(std::string_view text, const std::string& name, int depth);

 private:
  void Line(std::string_view line, const std::string& name, int number, int depth);
  void Error(const std::string& name, int line, std::string text) {
    Out.Errors.push_back({name, line, std::move(text)});
  }
  // A line of the rule could not be read.
  void Spoil(const std::string& name, int line, std::string text) {
    Error(name, line, std::move(text) + "; the rule is left out");
    Rule.Broken = true;
  }
  void Finish();
  void Section(std::string_view inside, const std::string& name, int number);
  void Keyword(std::string_view keyword, bool negated, bool twoColons, std::string_view value,
               const std::string& name, int number);
  void Include(std::string_view path, const std::string& name, int number, int depth);

  TScoreFile& Out;
  const TFileReader& Reader;
  // An index rather than a pointer, so it stays right as Out.Sections grows.
  size_t CurrentSection = 0;
  TPending Rule;
  // The files being read now, outermost first. A file leaves the list when it ends, so including
  // it twice in a row is no cycle.
  std::vector<std::string> Including;
};

void TParser::Finish() {
  if (!Rule.Active) return;
  // The pending rule is reset before any check, so every return below leaves none active. A broken
  // rule goes quietly, its error having been reported by Spoil.
  TPending done = std::move(Rule);
  Rule = {};
  if (done.Broken) return;
  if (!done.Groups.empty()) {
    Error(done.Rule.File, done.Groups.back().second, "\"{\" without its \"}\"; the rule is left out");
    return;
  }
  if (done.Rule.Tests.empty()) {
    Error(done.Rule.File, done.Rule.Line, "a rule without tests; the rule is left out");
    return;
  }
  Out.Rules.push_back(std::move(done.Rule));
}

void TParser::Section(std::string_view inside, const std::string& name, int number) {
  Finish();
  TSection section;
  inside = TrimBlanks(inside);
  // The "~" turns round the whole list, not just the first name: "~a.*, b.*" gives Negated with
  // the patterns "a.*" and "b.*". Empty entries between commas are dropped.
  if (!inside.empty() && inside.front() == '~') {
    section.Negated = true;
    inside = TrimBlanks(inside.substr(1));
  }
  while (!inside.empty()) {
    const size_t comma = inside.find(',');
    const std::string_view one = TrimBlanks(inside.substr(0, comma));
    if (!one.empty()) section.Patterns.emplace_back(one);
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  Out.Sections.push_back(std::move(section));
  CurrentSection = Out.Sections.size() - 1;
  // A section of no groups holds rules for none; it says so once.
  if (Out.Sections.back().Patterns.empty()) Error(name, number, "a section without group names");
}

void TParser::Keyword(std::string_view keyword, bool negated, bool twoColons, std::string_view value,
                      const std::string& name, int number) {
  if (SameWord(keyword, "Score")) {
    Finish();
    // Set before the line is checked, so a bad Score line still opens a rule, though a broken one.
    // Its tests are then passed over instead of each being reported as outside a rule.
    Rule.Active = true;
    Rule.Rule.File = name;
    Rule.Rule.Line = number;
    // One colon sets All and two clear it, just as "{:" and "{::" do for a group.
    Rule.Rule.All = !twoColons;
    Rule.Rule.Section = CurrentSection;
    if (negated) return Spoil(name, number, "\"~\" cannot stand before Score");
    // The name is cut off first, then the "=", and what remains must be the number: "=500 % good"
    // gives the name "good", Stop set and a score of 500.
    const size_t percent = value.find('%');
    if (percent != std::string_view::npos) {
      Rule.Rule.Name = std::string(TrimBlanks(value.substr(percent + 1)));
      value = TrimBlanks(value.substr(0, percent));
    }
    if (!value.empty() && value.front() == '=') {
      Rule.Rule.Stop = true;
      value = TrimBlanks(value.substr(1));
    }
    if (!ReadInteger(value, Rule.Rule.Score))
      return Spoil(name, number, "the score \"" + std::string(value) + "\" is not a whole number");
    return;
  }
  if (!Rule.Active) return Error(name, number, "a test outside a rule (no Score line before it)");
  if (Rule.Broken) return;
  if (twoColons) return Spoil(name, number, "only Score takes two colons");
  if (SameWord(keyword, "Expires")) {
    if (negated) return Spoil(name, number, "\"~\" cannot stand before Expires");
    // ExpiresDay being set already also refuses a second Expires line.
    if (Rule.PastScore || Rule.Rule.ExpiresDay)
      return Spoil(name, number, "Expires must come right after the Score line");
    Rule.Rule.ExpiresDay = ReadExpiryDate(value);
    if (!Rule.Rule.ExpiresDay)
      return Spoil(name, number,
                   "the date \"" + std::string(value) + "\" is neither MM/DD/YYYY nor DD-MM-YYYY");
    return;
  }
  Rule.PastScore = true;
  TTest test;
  test.Negated = negated;
  test.Line = number;
  if (SameWord(keyword, "Lines") || SameWord(keyword, "Bytes") || SameWord(keyword, "Age")) {
    test.Kind = SameWord(keyword, "Lines")   ? TTest::TKind::Lines
                : SameWord(keyword, "Bytes") ? TTest::TKind::Bytes
                                             : TTest::TKind::Age;
    if (!ReadInteger(value, test.Number))
      return Spoil(name, number,
                   std::string(keyword) + " takes a whole number, not \"" + std::string(value) + "\"");
  } else {
    static constexpr std::pair<const char*, TField> named[] = {
        {"Subject", TField::Subject},
        {"From", TField::From},
        {"Date", TField::Date},
        {"Message-ID", TField::MessageId},
        {"References", TField::References},
        {"Newsgroup", TField::Newsgroup},
    };
    // No keyword is unknown: one missing from the table is taken as the name of another header and
    // kept in lower case.
    test.Field = TField::Other;
    for (const auto& [word, field] : named)
      if (SameWord(keyword, word)) test.Field = field;
    if (test.Field == TField::Other) test.OtherName = LowerText(keyword);
    std::string why;
    test.Pattern = TRegex::Compile(value, why);
    if (!test.Pattern)
      return Spoil(name, number, "the pattern \"" + std::string(value) + "\" is wrong: " + why);
  }
  // A finished test belongs to the innermost open group, or to the rule itself when no group is
  // open.
  if (!Rule.Groups.empty())
    Rule.Groups.back().first.Members.push_back(std::move(test));
  else
    Rule.Rule.Tests.push_back(std::move(test));
}

void TParser::Include(std::string_view path, const std::string& name, int number, int depth) {
  // The included file uses the same pending rule, so the current one must be closed first; a rule
  // cannot run on across an include.
  Finish();
  if (path.empty()) return Error(name, number, "include names no file");
  std::string full(path);
  // Relative paths start from the including file's folder: "extra" named in "scores/main" becomes
  // "scores/extra".
  if (full.front() != '/') full = Folder(name) + full;
  if (depth + 1 >= MaxIncludeDepth) return Error(name, number, "includes nest too deep at " + full);
  // Paths are compared as text, so two spellings of one file are not recognised as the same; the
  // depth limit above ends such a loop.
  for (const std::string& open : Including)
    if (open == full) return Error(name, number, full + " includes itself");
  // Listed before it is read, so a file that cannot be read still appears in Files.
  Out.Files.push_back(full);
  const TFileText read = Reader(full);
  if (!read.Text) return Error(name, number, "cannot read " + full + ": " + read.Why);
  // The included file's rules go into the section in force, unless it
  // names its own; this file's section goes on after it.
  const size_t section = CurrentSection;
  File(*read.Text, full, depth + 1);
  CurrentSection = section;
}

void TParser::Line(std::string_view line, const std::string& name, int number, int depth) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() == '%') return;
  if (line.front() == '[') {
    if (line.back() != ']') {
      Finish();
      // Its rules would go to groups nobody named: they go nowhere.
      Out.Sections.push_back(TSection{});
      CurrentSection = Out.Sections.size() - 1;
      return Error(name, number, "a section header without \"]\"");
    }
    // Both brackets were found, so the line has at least two characters and the length cannot wrap
    // below zero.
    return Section(line.substr(1, line.size() - 2), name, number);
  }
  // The blank after the word is required, so a line such as "Include-Id: x" goes on to be read as
  // a keyword. The size test comes first because it guards line[7].
  if (line.size() > 7 && SameWord(line.substr(0, 7), "include") && (line[7] == ' ' || line[7] == '\t'))
    return Include(TrimBlanks(line.substr(8)), name, number, depth);
  if (line.front() == '{') {
    if (line != "{:" && line != "{::")
      return Error(name, number, "a group opens with \"{:\" or \"{::\" alone");
    if (!Rule.Active) return Error(name, number, "a group outside a rule (no Score line before it)");
    if (Rule.Broken) return;
    Rule.PastScore = true;
    TTest group;
    group.Kind = TTest::TKind::Group;
    group.All = line == "{:";
    group.Line = number;
    Rule.Groups.emplace_back(std::move(group), number);
    return;
  }
  if (line == "}") {
    // A broken rule no longer records its groups, so a "}" in it may find none open and is not
    // reported.
    if (!Rule.Active || (Rule.Groups.empty() && !Rule.Broken))
      return Error(name, number, "\"}\" without \"{:\"");
    if (Rule.Broken) return;
    // The group is taken off the stack before its parent is looked up; otherwise back() would be
    // the group itself.
    TTest group = std::move(Rule.Groups.back().first);
    Rule.Groups.pop_back();
    if (group.Members.empty()) return Spoil(name, number, "an empty group");
    if (!Rule.Groups.empty())
      Rule.Groups.back().first.Members.push_back(std::move(group));
    else
      Rule.Rule.Tests.push_back(std::move(group));
    return;
  }
  // Keyword, one or two colons, a blank (or the end of the line), value.
  const size_t colon = line.find(':');
  bool negated = line.front() == '~';
  // Without a colon the keyword comes out empty and is refused below. For "~Subject: x" the colon
  // is at 8, so 7 characters are taken from position 1.
  std::string_view keyword =
      line.substr(negated ? 1 : 0, colon == std::string_view::npos ? 0 : colon - (negated ? 1 : 0));
  bool wordOk = colon != std::string_view::npos && !keyword.empty();
  for (char c : keyword)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127) wordOk = false;
  if (!wordOk) {
    // Spoil is used only while the rule is still sound; elsewhere the line is reported without the
    // note that a rule is left out.
    if (Rule.Active && !Rule.Broken) return Spoil(name, number, "not a line of a score file");
    return Error(name, number, "not a line of a score file");
  }
  size_t at = colon + 1;
  const bool twoColons = at < line.size() && line[at] == ':';
  if (twoColons) ++at;
  if (at < line.size() && line[at] != ' ' && line[at] != '\t') {
    if (Rule.Active && !Rule.Broken) return Spoil(name, number, "a blank must follow the colon");
    return Error(name, number, "a blank must follow the colon");
  }
  // A line ending at its colon gives an empty value, which the keyword's own reading then accepts
  // or refuses.
  const std::string_view value = at < line.size() ? TrimBlanks(line.substr(at + 1)) : std::string_view();
  Keyword(keyword, negated, twoColons, value, name, number);
}

void TParser::File(std::string_view text, const std::string& name, int depth) {
  Including.push_back(name);
  // Each call counts its own lines, so numbering in the outer file carries on correctly after an
  // include. A last line without a newline is read too.
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    ++number;
    Line(text.substr(0, end), name, number, depth);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // A rule ends with its file.
  Finish();
  Including.pop_back();
}

}  // namespace

bool TSection::Matches(std::string_view group) const {
  bool any = false;
  for (const std::string& pattern : Patterns)
    if (GlobMatches(pattern, group)) {
      any = true;
      break;
    }
  // A section without patterns matches no group, even when negated. Otherwise "~a.*" refuses "a.b"
  // and accepts "c.d".
  return Patterns.empty() ? false : any != Negated;
}

int32_t DayNumber(int year, int month, int day) {
  // Days from civil (proleptic Gregorian), shifted so March starts the year.
  year -= month <= 2;
  // Division rounds toward zero, so negative years are shifted to make the era round down.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  // Days since 1 March. For 1 January 1970 the shifted year is 1969, giving era 4, yoe 369, doy
  // 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<int32_t> ReadExpiryDate(std::string_view text) {
  text = TrimBlanks(text);
  // The separator decides the order: "02/03/2030" is 3 February and "02-03-2030" is 2 March.
  const bool slashes = text.find('/') != std::string_view::npos;
  const char mark = slashes ? '/' : '-';
  int parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find(mark) : text.size();
    // Day and month take at most two characters and the year four, and none may be empty, so
    // text[0] below is there to read.
    if (end == std::string_view::npos || end == 0 || end > (i < 2 ? 2u : 4u)) return std::nullopt;
    // ReadInteger accepts a leading plus, which a date must not have.
    if (!ReadInteger(text.substr(0, end), parts[i]) || text[0] == '+') return std::nullopt;
    text.remove_prefix(i < 2 ? end + 1 : end);
  }
  const int month = slashes ? parts[0] : parts[1];
  const int day = slashes ? parts[1] : parts[0];
  const int year = parts[2];
  if (year < 1970 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // 29 February passes in 2000 but not in 2100, which divides by 100 but not by 400.
  if (day > lengths[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return DayNumber(year, month, day);
}

TFileReader DiskReader() {
  return [](const std::string& path) {
    TFileText read;
    std::string bytes;
    const sys::TFileStatus status = sys::ReadFileBytes(path, bytes, MaxScoreFileBytes);
    if (!status.Ok()) {
      read.Why = status.Reason;
      // Lets Load tell an absent file from one that exists but cannot be read.
      read.Missing = status.Errno == ENOENT;
    } else if (bytes.size() > MaxScoreFileBytes) {
      // A file over the limit is refused whole; Text stays unset, so no part of it is parsed.
      read.Why = "it is longer than " + std::to_string(MaxScoreFileBytes / (1024 * 1024)) + " MB";
    } else {
      read.Text = std::move(bytes);
    }
    return read;
  };
}

TScoreFile TScoreFile::Parse(std::string_view text, const std::string& name, const TFileReader& reader) {
  TScoreFile out;
  // The top file comes first in Files, ahead of whatever it includes.
  out.Files.push_back(name);
  TParser parser(out, reader);
  parser.File(text, name, 0);
  return out;
}

TScoreFile TScoreFile::Load(const std::string& path, const TFileReader& reader) {
  const TFileText read = reader(path);
  if (!read.Text) {
    TScoreFile out;
    out.Files.push_back(path);
    // An absent top file counts as an empty one and gives no error, whereas an absent included
    // file is reported. Its path is listed in either case.
    if (!read.Missing) out.Errors.push_back({path, 0, "cannot be read: " + read.Why});
    return out;
  }
  return Parse(*read.Text, path, reader);
}

std::string ErrorText(const TScoreError& error) {
  if (error.Line == 0) return error.File + ": " + error.Text;
  return error.File + ", line " + std::to_string(error.Line) + ": " + error.Text;
}

}  // namespace score
