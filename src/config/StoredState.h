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
// directory while one runs, and the exit codes of a copy turned away: one
// runs already, or the lock cannot be taken at all.
inline constexpr const char* LockFileName = "RAVLOK.LCK";
inline constexpr int AlreadyRunningExitCode = 11;
inline constexpr int LockUnavailableExitCode = 12;

struct TDirLockResult {
  enum TOutcome { Locked, AlreadyRunning, Unavailable, ReadOnlyDirectory };
  TOutcome Outcome = Locked;
  // AlreadyRunning and Unavailable (anything else keeps the lock from being
  // taken: a directory or a link at its name, ...): the line to print once
  // the screen is given back, then end with ExitCode; it names the
  // directory. ReadOnlyDirectory: the program runs unlocked, since it can
  // save nothing that another copy could overwrite; Message is the text of
  // the box that says so.
  std::string Message;
  int ExitCode = 0;

  // The program may not go on: print Message and end with ExitCode.
  bool TurnedAway() const { return Outcome == AlreadyRunning || Outcome == Unavailable; }
};

// Takes the lock on LockFileName in the current directory into lock, to be
// held for the whole run. Touches no other file. A read-only directory also
// sets StoreAccess.ReadOnlyDirectory.
TDirLockResult LockDirectory(sys::TDirLock& lock);

// How the stored-state files may be used in this run; set before start-up
// and kept for the whole run.
struct TStoreAccess {
  // The directory cannot be written: nothing can be saved, the user is told
  // once at start, and the group store's saves say nothing more.
  bool ReadOnlyDirectory = false;
};
inline TStoreAccess StoreAccess;

// The box of a run in a directory that cannot be written.
std::string ReadOnlyDirectoryMessage(const std::string& dir);

// -d/--dir or RAVLOK_DIR: makes dir the current directory, where the state
// files live; a missing one is made first (its parents must exist). Ok
// false: Message names the directory and the reason.
TStoreStatus EnterStateDirectory(const std::string& dir);

// Removes what saves of RAVLOK.PRM and RAVLOK.GRP left behind in a run that
// died (its temporary files); call it holding the directory lock.
void RemoveStaleTemporaries();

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
// Writes Params to RAVLOK.PRM; while a server of this run is in use, the
// file keeps the server it had.
TStoreStatus SaveParams();

// The news server given on the command line for this run only (empty for
// none). UseServerForThisRun, after LoadParams, puts it into Params and
// recomputes SetupComplete; saves then keep the file's own server until
// KeepServerForThisRun (an accepted Session Setup) makes Params' the one
// to save.
inline std::string ServerForThisRun;
void UseServerForThisRun();
void KeepServerForThisRun();
// Replaces Groups with the store on disk (or an empty one); the status says
// what the user must be told.
TStoreStatus LoadGroups();
// Writes Groups back (nothing happens while there is no collection). Called
// at exit and whenever the groups or their read ranges change (a subscribe,
// an unsubscribe, a catch-up, the merge when an article list closes); the
// caller shows a failure's Message in an error box. In a directory that
// cannot be written nothing is saved and the result is Ok: the user was
// told once at start.
TStoreStatus SaveGroupStore();
// Fills SignatureLines and SignatureCount. Ok false when RAVLOK.SIG is not
// a regular file: Message is for the error box.
TStoreStatus LoadSignature();

}  // namespace config
