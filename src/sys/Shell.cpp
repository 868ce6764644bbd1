/*
 * Starts the user's shell as a child process and reads or changes the working directory.
 * RunCommandInterpreter takes its program from CommandInterpreter and blocks until that child
 * ends. Failures come back as false or an empty string.
 */
#include "sys/Shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace sys {

std::string CommandInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "/bin/sh";
}

bool RunCommandInterpreter() {
  std::string shell = CommandInterpreter();
  // The interpreter is run directly, never through another shell's parsing.
  std::vector<char*> argv{shell.data(), nullptr};
  pid_t pid = 0;
  // Spawned before the signals are ignored below: a child inherits ignored signals, and the shell
  // would start deaf to Ctrl-C.
  if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The child owns the terminal meanwhile; our own Ctrl-C must not end us.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return true;
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  // A path that does not fit in 4096 bytes with its terminator also gives an empty result.
  if (!getcwd(buf.data(), buf.size())) return {};
  return buf.data();
}

bool ChangeDirectory(const std::string& dir, std::string& why) {
  if (chdir(dir.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

}  // namespace sys
