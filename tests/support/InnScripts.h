#pragma once
// What the tests against the demo INN share: the output of the set-up
// scripts under tests/inn, a command asked over the program's own news
// connection, and a clock and user name that make a posted Message-ID new
// and known.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "net/server/ServerLine.h"
#include "sys/Clock.h"

namespace nettest {

// What a shell command writes to its standard output; ExitCode, when
// given, is its exit status (-1 when it could not be run).
inline std::string CommandOutput(const std::string& Command, int* ExitCode = nullptr) {
  std::string Text;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) {
    if (ExitCode) *ExitCode = -1;
    return Text;
  }
  char Chunk[4096];
  while (size_t N = fread(Chunk, 1, sizeof Chunk, Pipe)) Text.append(Chunk, N);
  const int Status = pclose(Pipe);
  if (ExitCode) *ExitCode = Status != -1 && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Text;
}

// Sends a command over the program's news connection and reads the reply
// line and, for a multi-line reply, its lines up to ".".
inline std::vector<std::string> AskServer(const std::string& Command, bool MultiLine) {
  net::ServerWriteLine(Command, net::CommandLineFlags);
  std::vector<std::string> Lines;
  std::string Line;
  net::ServerReadLine(Line, false);
  Lines.push_back(Line);
  if (!MultiLine || Line.empty() || Line[0] != '2') return Lines;
  while (net::ServerReadLine(Line, false) == net::TReadOutcome::Line && Line != ".") Lines.push_back(Line);
  return Lines;
}

// For its lifetime the program's clock reads now in UTC (to go with a time
// zone of GMT, so that the server takes the date), and User is a name of
// this run beginning with Prefix, so that the Message-ID of what is posted
// is new and known.
class TPostingClock {
  const std::time_t Now = std::time(nullptr);

 public:
  explicit TPostingClock(const std::string& Prefix)
      : When(Utc(Now)),
        User(Prefix + std::to_string(getpid()) + "x" + std::to_string(Now % 100000)),
        Override([When = When] { return When; }) {}

  const sys::TDateTime When;
  const std::string User;

 private:
  static sys::TDateTime Utc(std::time_t T) {
    std::tm U{};
    gmtime_r(&T, &U);
    return {U.tm_year + 1900, U.tm_mon + 1, U.tm_mday, U.tm_hour, U.tm_min, U.tm_sec};
  }
  sys::TClockOverride Override;
};

}  // namespace nettest
