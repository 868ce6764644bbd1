#pragma once
#include <string>
#include <vector>

namespace app {

// Exit code of a command line that cannot be carried out: an unknown
// option, a missing value, a server or directory that cannot be used.
inline constexpr int UsageExitCode = 2;
// Exit code of a newsrc import or export that failed.
inline constexpr int NewsrcExitCode = 13;

struct TCommandLine {
  enum TAction { Run, Help, Version, Error };
  TAction Action = Run;
  // Error: what is wrong, one line without the program name.
  std::string Message;
  // -s/--server: the news server for this run, already checked.
  std::string Server;
  // -d/--dir: the state directory; empty for none given.
  std::string Dir;
  std::string ImportNewsrc;
  std::string ExportNewsrc;
};

// Reads the options (getopt_long: short options may be bundled, long ones
// abbreviated, "--" ends them). No argument other than the options' values
// is taken.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The --help text; its first line is the usage line.
std::string UsageText();
// "ravlok 1.0"
std::string VersionText();

}  // namespace app
