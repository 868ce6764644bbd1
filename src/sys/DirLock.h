#pragma once
#include <string>

#include "sys/FileStatus.h"

namespace sys {

// An advisory lock on a lock file, held as long as the object lives. The
// kernel drops it when the process ends in any way, so a crash never leaves
// a stale lock behind.
class TDirLock {
 public:
  TDirLock() = default;
  ~TDirLock() { Release(); }
  TDirLock(const TDirLock&) = delete;
  TDirLock& operator=(const TDirLock&) = delete;
  TDirLock(TDirLock&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
  TDirLock& operator=(TDirLock&& other) noexcept;

  // Opens (creating when missing, never through a symbolic link) and locks
  // the file without waiting. When another holder has it, the status is
  // EWOULDBLOCK; anything but a regular file at the name (a directory, a
  // link, a pipe) is refused with WrongType; the file's contents are never
  // touched. A lock file that exists but may not be written is locked
  // through a read-only open.
  TFileStatus Acquire(const std::string& path);
  bool Held() const { return Fd >= 0; }
  void Release();

 private:
  int Fd = -1;
};

}  // namespace sys
