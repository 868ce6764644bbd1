#include <cstdio>
#include <string>

#include "app/NewsApp.h"
#include "config/StoredState.h"
#include "net/tcp/TcpKernel.h"
#include "sys/DirLock.h"
#include "sys/Halt.h"
#include "ui/drivers/NcursesDriver.h"

int main() {
  // Without TCP/IP this ends with its message and exit code 9.
  net::TcpFindKernel();

  // One copy per directory: a second one would overwrite the first one's
  // read state at exit.
  sys::TDirLock lock;
  config::TDirLockResult locked = config::LockDirectory(lock);
  if (locked.Outcome == config::TDirLockResult::AlreadyRunning) {
    std::fputs(locked.Message.c_str(), stdout);
    return locked.ExitCode;
  }
  if (locked.Outcome == config::TDirLockResult::Unavailable)
    std::fprintf(stderr, "%s\n", locked.Message.c_str());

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
