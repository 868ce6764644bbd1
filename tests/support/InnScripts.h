#pragma once
// What the tests against the demo INN share: the output of the set-up
// scripts under tests/inn, a command asked over the program's own news
// connection, and a clock and user name that make a posted Message-ID new
// and known.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/NewsConn.h"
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
inline std::vector<std::string> AskServer(news::TNewsState& State, const std::string& Command,
                                          bool MultiLine) {
  std::vector<std::string> Lines{testing_support::NewsCommand(State, Command)};
  if (!MultiLine || Lines[0].empty() || Lines[0][0] != '2') return Lines;
  for (std::string& Line : testing_support::NewsBlock(State)) Lines.push_back(std::move(Line));
  return Lines;
}

// The number of the article with Message-ID Id in Group, asked over the
// program's news connection again and again until it shows: one just
// posted may take a moment. 0 when it has not shown after Seconds.
inline int ArticleNumberIn(news::TNewsState& State, const std::string& Group, const std::string& Id,
                           int Seconds = 20) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  for (;;) {
    std::istringstream Counts(AskServer(State, "GROUP " + Group, false)[0]);
    std::string Code, Count, Low, High;
    Counts >> Code >> Count >> Low >> High;
    if (Code == "211" && Count != "0")
      for (const std::string& Line : AskServer(State, "XHDR Message-ID " + Low + "-" + High, true))
        if (Line.size() > Id.size() && Line.compare(Line.size() - Id.size(), Id.size(), Id) == 0 &&
            Line.find(' ') == Line.size() - Id.size() - 1)
          return std::stoi(Line);
    if (std::chrono::steady_clock::now() > Deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Cancels, at the end of its scope, the article a test posted, so that a
// group a test posts into on every run does not grow without bound. Only
// root may (through ctlinnd); as another user the article stays.
class TCancelAtEnd {
 public:
  explicit TCancelAtEnd(std::string Id) : Id(std::move(Id)) {}
  TCancelAtEnd(const TCancelAtEnd&) = delete;
  TCancelAtEnd& operator=(const TCancelAtEnd&) = delete;
  ~TCancelAtEnd() {
    if (geteuid() != 0 || Id.empty()) return;
    std::string Program = "/usr/lib/news/bin/ctlinnd", Quiet = "-s", Cancel = "cancel";
    char* Argv[] = {Program.data(), Quiet.data(), Cancel.data(), Id.data(), nullptr};
    pid_t Child;
    if (posix_spawn(&Child, Argv[0], nullptr, nullptr, Argv, environ) != 0) return;
    int Status;
    waitpid(Child, &Status, 0);
  }

 private:
  std::string Id;
};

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
