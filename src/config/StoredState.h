#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "config/GroupRec.h"
#include "config/GroupStore.h"
#include "config/NewsParams.h"
#include "config/Settings.h"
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

// How the stored-state files may be used in this run; set before start-up
// and kept for the whole run.
struct TStoreAccess {
  // The directory cannot be written: nothing can be saved, the user is told
  // once at start, and the group store's saves say nothing more.
  bool ReadOnlyDirectory = false;
  // RAVLOK.GRP could not be read at start-up and could not be moved aside:
  // it is the only copy of the user's read state, so no save of this run
  // writes over it.
  bool GroupFileLeftInPlace = false;
};

// The box of a run in a directory that cannot be written.
std::string ReadOnlyDirectoryMessage(const std::string& dir);

// -d/--dir or RAVLOK_DIR: makes dir the current directory, where the state
// files live; a missing one is made first (its parents must exist). Ok
// false: Message names the directory and the reason.
TStoreStatus EnterStateDirectory(const std::string& dir);

// Removes what saves of RAVLOK.PRM and RAVLOK.GRP left behind in a run that
// died (its temporary files); call it holding the directory lock.
void RemoveStaleTemporaries();

// What the state files hold for one run, and how they may be used. The
// application owns the one of a run and hands it down by reference.
struct TStoredState {
  TNewsParams Params = ZeroParams();
  // All six required fields of Params are filled; recomputed after loading
  // and after each accepted Session Setup.
  bool SetupComplete = false;
  // The subscribed groups; created by LoadGroupStore.
  std::unique_ptr<TGroupCollection> Groups;
  std::array<std::string, MaxSignatureLines> SignatureLines;
  int SignatureCount = 0;
  TStoreAccess Access;
  // The news server given on the command line for this run only (empty for
  // none); see UseServerForThisRun.
  std::string ServerForThisRun;
  // The server RAVLOK.PRM holds while the one of this run is in Params.
  std::optional<std::string> FileServer;
  // RAVLOK.INI, read once at start-up.
  TSettings Settings{KnownSettings()};
};

// Takes the lock on LockFileName in the current directory into lock, to be
// held for the whole run. Touches no other file. A read-only directory also
// sets access.ReadOnlyDirectory (the form with the stored state: its
// Access); the program's start, which has no stored state yet, hands the
// outcome on.
TDirLockResult LockDirectory(sys::TDirLock& lock, TStoreAccess& access);
inline TDirLockResult LockDirectory(sys::TDirLock& lock, TStoredState& stored) {
  return LockDirectory(lock, stored.Access);
}

// Fills stored.Params and recomputes SetupComplete.
TLoadParamsResult LoadParams(TStoredState& stored);
// Writes stored.Params to RAVLOK.PRM; while a server of this run is in
// use, the file keeps the server it had.
TStoreStatus SaveParams(TStoredState& stored);

// The news server given on the command line for this run only:
// UseServerForThisRun, after LoadParams, puts it into Params and
// recomputes SetupComplete; saves then keep the file's own server until
// KeepServerForThisRun (an accepted Session Setup) makes Params' the one
// to save.
void UseServerForThisRun(TStoredState& stored);
void KeepServerForThisRun(TStoredState& stored);
// Replaces stored.Groups with the store on disk (or an empty one); the
// status says what the user must be told.
TStoreStatus LoadGroups(TStoredState& stored);
// Writes stored.Groups back (nothing happens while there is no
// collection). Called at exit and whenever the groups or their read ranges
// change (a subscribe, an unsubscribe, a catch-up, the merge when an
// article list closes); the caller shows a failure's Message in an error
// box. In a directory that cannot be written nothing is saved and the
// result is Ok: the user was told once at start. A RAVLOK.GRP left in
// place at start-up is never written over: the result says so.
TStoreStatus SaveGroupStore(TStoredState& stored);
// Fills stored.SignatureLines and SignatureCount. Ok false when RAVLOK.SIG
// is not a regular file: Message is for the error box.
TStoreStatus LoadSignature(TStoredState& stored);

}  // namespace config
