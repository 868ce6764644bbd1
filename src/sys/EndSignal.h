#pragma once

// The signals that ask the program to end (SIGHUP when the terminal goes,
// SIGTERM, SIGINT) end it in order, as the Exit command does. Their handler
// only notes the signal; the event loop and every network wait look at it
// and do the work.
namespace sys {

// Installs the handler for SIGHUP, SIGTERM and SIGINT.
void CatchEndSignals();

// The signal that asked the program to end; 0 while none has.
int EndSignalReceived();

// Forgets a signal that arrived (for tests).
void ClearEndSignal();

}  // namespace sys
