#include "sys/EndSignal.h"

#include <signal.h>

#include <initializer_list>

namespace sys {
namespace {

// Global: the signal handler can reach nothing else, and a flag of this
// type is all it may write.
volatile sig_atomic_t gEndSignal = 0;

void OnEndSignal(int sig) { gEndSignal = sig; }

}  // namespace

void CatchEndSignals() {
  struct sigaction act {};
  sigemptyset(&act.sa_mask);
  act.sa_handler = OnEndSignal;
  // Restarted calls keep file and terminal writes whole; the waits that
  // must notice the signal poll in short slices and look at the flag.
  act.sa_flags = SA_RESTART;
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &act, nullptr);
}

int EndSignalReceived() { return gEndSignal; }

void ClearEndSignal() { gEndSignal = 0; }

}  // namespace sys
