#pragma once
#include <string>

namespace sys {

// The outcome of a file operation: Errno 0 on success, otherwise the
// system's error number and its text.
struct TFileStatus {
  int Errno = 0;
  std::string Reason;

  bool Ok() const { return Errno == 0; }
  static TFileStatus Success() { return {}; }
  static TFileStatus FromErrno(int err);
};

}  // namespace sys
