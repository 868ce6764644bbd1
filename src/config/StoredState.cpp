#include "config/StoredState.h"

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

}  // namespace config
