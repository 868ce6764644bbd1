#include "config/StoredState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "sys/AtomicFile.h"

namespace config {

TLoadParamsResult LoadParams(TStoredState& stored) {
  TLoadParamsResult result = LoadParams(stored.Params);
  stored.SetupComplete = IsSetupComplete(stored.Params);
  return result;
}

TStoreStatus SaveParams(TStoredState& stored) {
  if (!stored.FileServer) return SaveParams(stored.Params);
  TNewsParams kept = stored.Params;
  kept.NewsServer.Set(*stored.FileServer);
  return SaveParams(kept);
}

void UseServerForThisRun(TStoredState& stored) {
  stored.FileServer.reset();
  if (stored.ServerForThisRun.empty()) return;
  stored.FileServer = stored.Params.NewsServer.Text();
  stored.Params.NewsServer.Set(stored.ServerForThisRun);
  stored.SetupComplete = IsSetupComplete(stored.Params);
}

void KeepServerForThisRun(TStoredState& stored) { stored.FileServer.reset(); }

TStoreStatus LoadGroups(TStoredState& stored) {
  TGroupStoreLoad load = LoadGroupStore(!stored.Access.ReadOnlyDirectory);
  stored.Groups = std::move(load.Groups);
  stored.Access.GroupFileLeftInPlace = load.LeftInPlace;
  return load.Status;
}

TStoreStatus SaveGroupStore(TStoredState& stored) {
  if (!stored.Groups || stored.Access.ReadOnlyDirectory) return TStoreStatus::Success();
  if (stored.Access.GroupFileLeftInPlace) return GroupFileLeftInPlaceStatus();
  return SaveGroupStore(*stored.Groups);
}

TStoreStatus LoadSignature(TStoredState& stored) {
  std::string refused;
  TSignature signature = ReadSignatureFile(SignatureFileName, &refused);
  stored.SignatureLines = signature.Lines;
  stored.SignatureCount = signature.Count;
  return refused.empty() ? TStoreStatus::Success() : TStoreStatus::Failure(refused);
}

TStoreStatus EnterStateDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return TStoreStatus::Failure("Could not make the directory " + dir + ": " + std::strerror(errno) + ".");
  if (::chdir(dir.c_str()) != 0)
    return TStoreStatus::Failure("Could not enter the directory " + dir + ": " + std::strerror(errno) + ".");
  return TStoreStatus::Success();
}

void RemoveStaleTemporaries() {
  for (const char* name : {ParamFileName, GroupFileName}) sys::RemoveStaleTemporaries(name);
}

std::string ReadOnlyDirectoryMessage(const std::string& dir) {
  return "The directory " + dir +
         " cannot be written. Ravlok runs, but nothing can be saved: settings, subscriptions and read marks "
         "are lost at exit.";
}

TDirLockResult LockDirectory(sys::TDirLock& lock, TStoreAccess& access) {
  TDirLockResult result;
  sys::TFileStatus status = lock.Acquire(LockFileName);
  if (status.Ok()) return result;
  char cwd[PATH_MAX];
  std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (status.Errno == EWOULDBLOCK) {
    result.Outcome = TDirLockResult::AlreadyRunning;
    result.Message = "*** Another copy of Ravlok is already running in " + dir + ".\n";
    result.ExitCode = AlreadyRunningExitCode;
    return result;
  }
  // No lock file can be made where nothing can be written; neither can a
  // second copy overwrite anything there.
  const bool readOnly = status.Errno == EROFS ||
                        ((status.Errno == EACCES || status.Errno == EPERM) && ::access(".", W_OK) != 0);
  if (readOnly) {
    result.Outcome = TDirLockResult::ReadOnlyDirectory;
    result.Message = ReadOnlyDirectoryMessage(dir);
    access.ReadOnlyDirectory = true;
    return result;
  }
  // Running unlocked would let two copies overwrite each other's read state.
  result.Outcome = TDirLockResult::Unavailable;
  result.Message = "*** Could not lock " + dir + "/" + LockFileName + ": " + status.Reason + ".\n";
  result.ExitCode = LockUnavailableExitCode;
  return result;
}

}  // namespace config
