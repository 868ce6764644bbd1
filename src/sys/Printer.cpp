#include "sys/Printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace sys {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteDevice(const std::string& path, std::string_view bytes) {
  // No O_CREAT: a missing printer must not turn into a file of that name.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = WriteAll(fd, bytes);
  if (::close(fd) != 0) written = false;
  return written;
}

// Runs the spooler with the text on its stdin. Its own output would land
// on our full screen, so it goes to /dev/null.
bool RunSpooler(const std::vector<std::string>& command, std::string_view bytes) {
  if (command.empty()) return false;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (spawned != 0) {
    ::close(pipeFds[1]);
    return false;
  }
  // A spooler that quits early must not end us with SIGPIPE.
  struct sigaction ignore {
  }, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  bool written = WriteAll(pipeFds[1], bytes);
  ::close(pipeFds[1]);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::map<std::string, TPrinterTarget>& PrinterTargets() {
  static std::map<std::string, TPrinterTarget> targets{
      {"PRN", {"", {"lp"}}},
      {"LPT1", {"/dev/lp0", {}}},
      {"LPT2", {"/dev/lp1", {}}},
      {"LPT3", {"/dev/lp2", {}}},
  };
  return targets;
}

bool PrintTo(const std::string& name, std::string_view bytes) {
  auto& targets = PrinterTargets();
  auto it = targets.find(name);
  if (it == targets.end()) return false;
  if (!it->second.Path.empty()) return WriteDevice(it->second.Path, bytes);
  return RunSpooler(it->second.Command, bytes);
}

}  // namespace sys
