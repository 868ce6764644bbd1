#include "config/StoredState.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace config {

TNewsParams Params = ZeroParams();
bool SetupComplete = false;
std::unique_ptr<TGroupCollection> Groups;
std::array<std::string, MaxSignatureLines> SignatureLines;
int SignatureCount = 0;

TLoadParamsResult LoadParams() {
  TLoadParamsResult result = LoadParams(Params);
  SetupComplete = IsSetupComplete(Params);
  return result;
}

TStoreStatus SaveParams() { return SaveParams(Params); }

TStoreStatus LoadGroups() {
  TGroupStoreLoad load = LoadGroupStore();
  Groups = std::move(load.Groups);
  return load.Status;
}

TStoreStatus SaveGroupStore() {
  if (!Groups) return TStoreStatus::Success();
  return SaveGroupStore(*Groups);
}

void LoadSignature() {
  TSignature signature = ReadSignatureFile();
  SignatureLines = signature.Lines;
  SignatureCount = signature.Count;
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
  result.Outcome = TDirLockResult::Unavailable;
  result.Message = "Could not lock " + dir + "/" + LockFileName + ": " + status.Reason + ".";
  return result;
}

}  // namespace config
