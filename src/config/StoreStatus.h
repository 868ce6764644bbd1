#pragma once
#include <string>

namespace config {

// The outcome of loading or saving one of the stored-state files. When Ok()
// is false, Message is the text for the error box: it names the file and
// the system's reason.
struct TStoreStatus {
  bool Failed = false;
  std::string Message;

  bool Ok() const { return !Failed; }
  static TStoreStatus Success() { return {}; }
  static TStoreStatus Failure(std::string message) { return {true, std::move(message)}; }
};

// "Could not write RAVLOK.PRM: No space left on device."
std::string WriteFailureText(const std::string& file, const std::string& reason);

}  // namespace config
