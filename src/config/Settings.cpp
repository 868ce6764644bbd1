/*
 * Keeps settings as a table of known keys with a parallel list of values, and fills the values
 * from a text of key = value lines. LoadSettings puts the defaults in place with Reset, reads the
 * file and passes its bytes to Parse, which collects complaints as messages and carries on.
 * Defaults and file values alike go through Check, which yields a normalised text and a number.
 * Values[i] belongs to Table[i] throughout, and the accessors find that index by name and kind.
 */
#include "config/Settings.h"

#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "sys/FileRead.h"

namespace config {
namespace {

// clang-format off
const TSettingDef SettingsTable[] = {
    {"compression", TSettingKind::Flag, "yes", 0, 0,
     "ask the news server to compress the conversation when it offers to"},
    {"score_file", TSettingKind::Text, "RAVLOK.SCO", 0, 0,
     "the score file: rules that kill articles or mark them high"},
    {"score_kill", TSettingKind::Integer, "-9999", -2147483647, 2147483647,
     "an article scored this or lower is not listed and counts read"},
    {"score_read", TSettingKind::Integer, "0", -2147483647, 2147483647,
     "an article scored below this is listed as read"},
    {"score_high", TSettingKind::Integer, "1", -2147483647, 2147483647,
     "an article scored this or higher is marked high"},
    {"threads_folded", TSettingKind::Flag, "no", 0, 0,
     "threads of the article list start folded to one line each"},
    {"headers", TSettingKind::Text, "From,Subject,Newsgroups,Date,Followup-To,Reply-To,Organization", 0, 0,
     "the headers an article shows, in this order (H shows all of them)"},
    {"cache_file", TSettingKind::Text, "RAVLOK.DB", 0, 0,
     "the header cache: overview lines, exact read marks and read articles kept between sessions"},
    {"cache_size_mb", TSettingKind::Integer, "500", 0, 1048576,
     "the most megabytes the header cache may hold (the groups used longest ago leave first); 0 keeps no cache"},
    {"cache_bodies_mb", TSettingKind::Integer, "100", 0, 1048576,
     "the most megabytes of read articles the cache keeps (the oldest leave first)"},
};
// clang-format on

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The result is a view into s and must not outlive the text behind it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters change, whatever the locale; other bytes must match exactly in SameWord.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// A tab counts as a control character, so a text value with a tab inside is refused, while tabs
// around it have been trimmed before.
bool HasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Text from the file as the log shows it: no control character reaches
// the terminal, and a runaway line stays one line.
std::string Shown(std::string_view s) {
  // Counted in bytes: a value of 50 bytes shows its first 40 and then "...".
  constexpr std::size_t limit = 40;
  std::string out;
  for (unsigned char c : s.substr(0, limit)) out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  if (s.size() > limit) out += "...";
  return out;
}

// A flag's words; anything else is a bad value.
bool ParseFlag(std::string_view s, bool& out) {
  // The comma expression sets out and returns true. Letter case does not matter, and out is left
  // alone when no word matches.
  for (const char* yes : {"yes", "true", "on", "1"})
    if (SameWord(s, yes)) return out = true, true;
  for (const char* no : {"no", "false", "off", "0"})
    if (SameWord(s, no)) return out = false, true;
  return false;
}

bool ParseInteger(std::string_view s, std::int64_t& out) {
  // from_chars accepts a leading '-' but no '+', so one '+' is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number too large for 64 bits sets ec, and the end test refuses leftover characters, so
  // "12abc" and "1.5" do not pass as 12 and 1.
  return ec == std::errc() && end == s.data() + s.size();
}

// Why value does not suit def ("" when it does); fills the parsed value.
struct TCheck {
  // Worded to follow the quoted value in a message, as in: cache_size_mb = "x" is not a whole
  // number.
  std::string Problem;
  // The normalised form, not what was typed: "ON" gives "yes" for a flag, and "+007" gives "7" for
  // an integer.
  std::string Text;
  std::int64_t Number = 0;
};

TCheck Check(const TSettingDef& def, std::string_view value) {
  TCheck check;
  switch (def.Kind) {
    case TSettingKind::Text:
      // An empty value is accepted for this kind: "score_file =" stores an empty text. Number
      // stays 0.
      if (HasControl(value))
        check.Problem = "holds a control character";
      else
        check.Text = value;
      break;
    case TSettingKind::Flag: {
      bool on = false;
      // The comma in the else branch keeps both assignments under it, so a bad value fills neither
      // field.
      if (!ParseFlag(value, on))
        check.Problem = "is not yes or no";
      else
        check.Number = on, check.Text = on ? "yes" : "no";
      break;
    }
    case TSettingKind::Integer:
      // cache_size_mb = 2000000 parses but is above 1048576, so the problem reads "is outside
      // 0..1048576". Both bounds are themselves allowed.
      if (!ParseInteger(value, check.Number))
        check.Problem = "is not a whole number";
      else if (check.Number < def.Min || check.Number > def.Max)
        check.Problem = "is outside " + std::to_string(def.Min) + ".." + std::to_string(def.Max);
      else
        check.Text = std::to_string(check.Number);
      break;
  }
  return check;
}

std::string LinePrefix(std::size_t line) {
  return std::string(SettingsFileName) + " line " + std::to_string(line) + ": ";
}

}  // namespace

// The span views a static table, so it stays valid while the program runs.
std::span<const TSettingDef> KnownSettings() { return SettingsTable; }

// Reset walks Table, so Table has to be set before the body runs. A table with a bad default makes
// construction throw.
TSettings::TSettings(std::span<const TSettingDef> table) : Table(table) { Reset(); }

// Checking the defaults here means a table entry that breaks its own kind or range is found at
// once, and Parse can fall back on a default without testing it again.
void TSettings::Reset() {
  Values.clear();
  for (const TSettingDef& def : Table) {
    TCheck check = Check(def, def.Default);
    if (!check.Problem.empty())
      throw std::logic_error(std::string("the default of setting ") + def.Name + " " + check.Problem);
    Values.push_back({check.Text, check.Number});
  }
}

// Changes only the keys the text names; the others keep the value they had, so a caller that wants
// a fresh start calls Reset first.
std::vector<std::string> TSettings::Parse(std::string_view text) {
  std::vector<std::string> problems;
  // Holds the line each key was last seen on; 0 can mean "not yet" because lines count from 1.
  std::vector<std::size_t> seenOn(Values.size(), 0);
  // A byte-order mark, as some Windows editors write one.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A comment is a line that begins with '#', or the rest of a line from
    // a '#' after a space: a value may hold a '#' of its own.
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) {
        // "score_file = a#b # mine" is cut at the second '#', and the value becomes a#b.
        line = line.substr(0, i);
        break;
      }
    line = Trim(line);
    if (line.empty()) continue;

    std::size_t eq = line.find('=');
    // The split is at the first '=', so a value may hold more of them. A line without one gets an
    // empty key and is dropped below, before eq + 1 is computed from npos.
    std::string_view key = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(0, eq));
    if (key.empty()) {
      problems.push_back(LinePrefix(lineNumber) + "\"" + Shown(line) + "\" is not key = value; ignored.");
      continue;
    }
    std::string_view value = Trim(line.substr(eq + 1));
    std::size_t index = 0;
    while (index < Values.size() && !SameWord(key, Table[index].Name)) ++index;
    if (index == Values.size()) {
      problems.push_back(LinePrefix(lineNumber) + "unknown key \"" + Shown(key) + "\"; ignored.");
      continue;
    }
    const TSettingDef& def = Table[index];
    if (seenOn[index] != 0)
      problems.push_back(LinePrefix(lineNumber) + def.Name + " was already given on line " +
                         std::to_string(seenOn[index]) + "; this line counts.");
    // Recorded before the value is checked, so a bad repeat also replaces the earlier line:
    // score_high = 5 and later score_high = x end at the default 1, not at 5.
    seenOn[index] = lineNumber;
    TCheck check = Check(def, value);
    if (!check.Problem.empty()) {
      problems.push_back(LinePrefix(lineNumber) + def.Name + " = \"" + Shown(value) + "\" " + check.Problem +
                         "; the default " + def.Default + " is used.");
      check = Check(def, def.Default);
    }
    Values[index] = {check.Text, check.Number};
  }
  return problems;
}

// Unlike keys in the file, names here must match in letter case. An unknown name or wrong kind is
// a mistake in the calling code, so it throws instead of returning a message.
std::size_t TSettings::IndexOf(std::string_view name, TSettingKind kind) const {
  for (std::size_t i = 0; i < Values.size(); ++i)
    if (name == Table[i].Name) {
      if (Table[i].Kind != kind)
        throw std::logic_error("setting " + std::string(name) + " is read as the wrong kind");
      return i;
    }
  throw std::logic_error("no setting is called " + std::string(name));
}

// The reference points into Values, which Reset clears; copy the text if it is needed after a
// reload.
const std::string& TSettings::Text(std::string_view name) const {
  return Values[IndexOf(name, TSettingKind::Text)].Text;
}

std::int64_t TSettings::Integer(std::string_view name) const {
  return Values[IndexOf(name, TSettingKind::Integer)].Number;
}

bool TSettings::Flag(std::string_view name) const {
  return Values[IndexOf(name, TSettingKind::Flag)].Number != 0;
}

// Reset comes first, so each early return leaves the defaults in place instead of values from a
// previous load.
std::vector<std::string> LoadSettings(TSettings& settings) {
  settings.Reset();
  std::string bytes;
  sys::TFileStatus read = sys::ReadFileBytes(SettingsFileName, bytes, MaxSettingsFileBytes);
  if (!read.Ok()) {
    // Having no settings file is normal and gives no message; other read errors are reported.
    if (read.Errno == ENOENT) return {};
    return {std::string(SettingsFileName) + " was not read: " + read.Reason + "; the defaults are used."};
  }
  // A file over the limit is not parsed even in part, since a cut line could set a wrong value.
  if (bytes.size() > MaxSettingsFileBytes)
    return {std::string(SettingsFileName) + " was not read: it is longer than " +
            std::to_string(MaxSettingsFileBytes / 1024) + " KB; the defaults are used."};
  return settings.Parse(bytes);
}

}  // namespace config
