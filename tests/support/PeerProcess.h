#pragma once
// A test peer run as a child process that reports on the first line of its
// standard output once it is ready (or why it cannot be). The child is
// ended by its pid when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class TPeerProcess {
 public:
  // Starts argv[0] (looked up on PATH unless it holds a "/") and waits up
  // to wait for the first line.
  explicit TPeerProcess(std::vector<std::string> argv,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(10000)) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&Pid, args[0], &actions, nullptr, args.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    pollfd poll{out[0], POLLIN, 0};
    char c;
    while (Pid > 0 && ::poll(&poll, 1, static_cast<int>(wait.count())) > 0 && read(out[0], &c, 1) == 1 &&
           c != '\n')
      FirstLine += c;
    close(out[0]);
  }
  ~TPeerProcess() { Stop(); }
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  // Ends the child (SIGTERM) and waits for it.
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    Pid = -1;
  }

  pid_t Pid = -1;
  std::string FirstLine;
};

}  // namespace testing_support
