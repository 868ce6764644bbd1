#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CommandLine.h"
#include "app/NewsApp.h"
#include "app/NewsrcCommand.h"
#include "config/StoredState.h"
#include "net/tcp/TcpKernel.h"
#include "sys/DirLock.h"
#include "sys/EndSignal.h"
#include "sys/Halt.h"
#include "ui/drivers/NcursesDriver.h"

namespace {

// A file named on the command line is where the user was, not in the
// state directory.
std::string FromStartDirectory(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

}  // namespace

int main(int argc, char** argv) {
  app::TCommandLine line = app::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  switch (line.Action) {
    case app::TCommandLine::Help:
      std::fputs(app::UsageText().c_str(), stdout);
      return 0;
    case app::TCommandLine::Version:
      std::fputs(app::VersionText().c_str(), stdout);
      return 0;
    case app::TCommandLine::Error:
      std::fprintf(stderr, "ravlok: %s\n%s", line.Message.c_str(), app::UsageText().c_str());
      return app::UsageExitCode;
    case app::TCommandLine::Run:
      break;
  }

  line.ImportNewsrc = FromStartDirectory(line.ImportNewsrc);
  line.ExportNewsrc = FromStartDirectory(line.ExportNewsrc);
  std::string dir = line.Dir;
  if (const char* env = std::getenv("RAVLOK_DIR"); dir.empty() && env) dir = env;
  if (!dir.empty()) {
    config::TStoreStatus entered = config::EnterStateDirectory(dir);
    if (!entered.Ok()) {
      std::fprintf(stderr, "ravlok: %s\n", entered.Message.c_str());
      return app::UsageExitCode;
    }
  }
  if (!line.ImportNewsrc.empty() || !line.ExportNewsrc.empty())
    return app::RunNewsrcCommands(line, stdout, stderr);

  // From here on SIGHUP, SIGTERM and SIGINT end the program as Exit does.
  sys::CatchEndSignals();

  // Without TCP/IP this ends with its message and exit code 9.
  net::TcpFindKernel();

  // One copy per directory: a second one would overwrite the first one's
  // read state at exit. The screen is not taken yet, so the line that
  // turns a copy away is the last thing on the terminal.
  sys::TDirLock lock;
  config::TStoreAccess access;
  config::TDirLockResult locked = config::LockDirectory(lock, access);
  if (locked.TurnedAway()) {
    std::fputs(locked.Message.c_str(), stdout);
    return locked.ExitCode;
  }

  std::string error;
  auto driver = ui::TNcursesDriver::Open(error);
  if (!driver) {
    std::fprintf(stderr, "ravlok: %s\n", error.c_str());
    return 1;
  }
  sys::SetScreenRestorer([&driver] { driver.reset(); });
  {
    app::TRunStart start;
    start.ServerForThisRun = line.Server;
    start.ReadOnlyDirectory = access.ReadOnlyDirectory;
    app::TNewsApp newsApp(*driver, start);
    newsApp.Run();
  }
  sys::SetScreenRestorer(nullptr);
  driver.reset();
  return 0;
}
