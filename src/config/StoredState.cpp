#include "config/StoredState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "sys/AtomicFile.h"

namespace config {

TLoadParamsResult LoadParams() {
  TLoadParamsResult result = LoadParams(Params);
  SetupComplete = IsSetupComplete(Params);
  return result;
}

TStoreStatus SaveParams() {
  if (!TheStored.FileServer) return SaveParams(Params);
  TNewsParams kept = Params;
  kept.NewsServer.Set(*TheStored.FileServer);
  return SaveParams(kept);
}

void UseServerForThisRun() {
  TheStored.FileServer.reset();
  if (ServerForThisRun.empty()) return;
  TheStored.FileServer = Params.NewsServer.Text();
  Params.NewsServer.Set(ServerForThisRun);
  SetupComplete = IsSetupComplete(Params);
}

void KeepServerForThisRun() { TheStored.FileServer.reset(); }

TStoreStatus LoadGroups() {
  TGroupStoreLoad load = LoadGroupStore(!StoreAccess.ReadOnlyDirectory);
  Groups = std::move(load.Groups);
  return load.Status;
}

TStoreStatus SaveGroupStore(TStoredState& stored) {
  if (!stored.Groups || stored.Access.ReadOnlyDirectory) return TStoreStatus::Success();
  return SaveGroupStore(*stored.Groups);
}

TStoreStatus LoadSignature() {
  std::string refused;
  TSignature signature = ReadSignatureFile(SignatureFileName, &refused);
  SignatureLines = signature.Lines;
  SignatureCount = signature.Count;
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

TDirLockResult LockDirectory(sys::TDirLock& lock) {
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
    StoreAccess.ReadOnlyDirectory = true;
    return result;
  }
  // Running unlocked would let two copies overwrite each other's read state.
  result.Outcome = TDirLockResult::Unavailable;
  result.Message = "*** Could not lock " + dir + "/" + LockFileName + ": " + status.Reason + ".\n";
  result.ExitCode = LockUnavailableExitCode;
  return result;
}

}  // namespace config
