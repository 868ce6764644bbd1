#include <cstdio>
#include <string>

#include "app/NewsApp.h"
#include "config/StoredState.h"
#include "net/tcp/TcpKernel.h"
#include "sys/DirLock.h"
#include "sys/EndSignal.h"
#include "sys/Halt.h"
#include "ui/drivers/NcursesDriver.h"

int main() {
  // From here on SIGHUP, SIGTERM and SIGINT end the program as Exit does.
  sys::CatchEndSignals();

  // Without TCP/IP this ends with its message and exit code 9.
  net::TcpFindKernel();

  // One copy per directory: a second one would overwrite the first one's
  // read state at exit. The screen is not taken yet, so the line that
  // turns a copy away is the last thing on the terminal.
  sys::TDirLock lock;
  config::TDirLockResult locked = config::LockDirectory(lock);
  if (locked.Outcome == config::TDirLockResult::AlreadyRunning ||
      locked.Outcome == config::TDirLockResult::Unavailable) {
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
    app::TNewsApp newsApp(*driver);
    newsApp.Run();
  }
  sys::SetScreenRestorer(nullptr);
  driver.reset();
  return 0;
}
