#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The settings RAVLOK.PRM has no field for, in a file people edit by hand:
// `key = value` lines, `#` comments, blank lines ignored. The file need not
// exist; every key has a default that needs no file.
namespace config {

inline constexpr const char* SettingsFileName = "RAVLOK.INI";
// A longer file is not a settings file; it is not read at all.
inline constexpr std::size_t MaxSettingsFileBytes = 64 * 1024;

enum class TSettingKind { Text, Integer, Flag };

// One known key. Default is written as the file would write it.
struct TSettingDef {
  const char* Name;
  TSettingKind Kind;
  const char* Default;
  // Integers only: the values allowed, both included.
  std::int64_t Min = 0;
  std::int64_t Max = 0;
  // One line for the README and the log: what the key changes.
  const char* Meaning = "";
};

// Every key the program knows, in one table: a new setting is one row here
// (and its line in the README).
std::span<const TSettingDef> KnownSettings();

// The values of every known key, defaults until a file is parsed. Reading a
// key that is not in the table, or as the wrong kind, is a programming
// error and throws std::logic_error.
class TSettings {
 public:
  // Table is the program's, or a test's own; it must outlive the object.
  explicit TSettings(std::span<const TSettingDef> table = KnownSettings());

  // Takes the values from the text of a settings file. Problems (a line
  // that is not key = value, an unknown key, a bad value, a key given
  // again) come back as log lines, one per problem; a bad value leaves the
  // key at its default. A later line for the same key wins.
  std::vector<std::string> Parse(std::string_view text);
  // Back to the defaults.
  void Reset();

  const std::string& Text(std::string_view name) const;
  std::int64_t Integer(std::string_view name) const;
  bool Flag(std::string_view name) const;

 private:
  struct TValue {
    std::string Text;
    std::int64_t Number = 0;
  };
  std::size_t IndexOf(std::string_view name, TSettingKind kind) const;
  std::span<const TSettingDef> Table;
  std::vector<TValue> Values;
};

// Reads SettingsFileName in the current directory into settings (from the
// defaults). A missing file gives the defaults and no problem; a file that
// cannot be read, is not a regular file or is too long gives the defaults
// and one problem saying so. The problems are meant for the connection log.
std::vector<std::string> LoadSettings(TSettings& settings);

}  // namespace config
