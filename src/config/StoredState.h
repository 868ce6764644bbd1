#pragma once
#include <array>
#include <memory>
#include <string>

#include "config/GroupRec.h"
#include "config/GroupStore.h"
#include "config/NewsParams.h"
#include "config/Signature.h"
#include "config/StoreStatus.h"
#include "sys/DirLock.h"

// The program-wide stored state, alive for the whole run, and the forms of
// the load and save operations that work on it.
namespace config {

// The lock file that keeps a second copy of the program out of the
// directory while one runs, and the exit code of a copy turned away.
inline constexpr const char* LockFileName = "RAVLOK.LCK";
inline constexpr int AlreadyRunningExitCode = 11;

struct TDirLockResult {
  enum TOutcome { Locked, AlreadyRunning, Unavailable };
  TOutcome Outcome = Locked;
  // AlreadyRunning: the line to print before ending with ExitCode; it names
  // the directory. Unavailable (the lock file cannot be made or opened):
  // the reason, for the caller to show.
  std::string Message;
  int ExitCode = 0;
};

// Takes the lock on LockFileName in the current directory into lock, to be
// held for the whole run. Touches no other file.
TDirLockResult LockDirectory(sys::TDirLock& lock);

extern TNewsParams Params;
// All six required fields of Params are filled; recomputed after loading
// and after each accepted Session Setup.
extern bool SetupComplete;
// The subscribed groups; created by LoadGroupStore.
extern std::unique_ptr<TGroupCollection> Groups;
extern std::array<std::string, MaxSignatureLines> SignatureLines;
extern int SignatureCount;

// Fills Params and recomputes SetupComplete.
TLoadParamsResult LoadParams();
TStoreStatus SaveParams();
// Replaces Groups with the store on disk (or an empty one); the status says
// what the user must be told.
TStoreStatus LoadGroups();
// Writes Groups back (nothing happens while there is no collection).
TStoreStatus SaveGroupStore();
// Fills SignatureLines and SignatureCount.
void LoadSignature();

}  // namespace config
