#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace sys {

// The outcome of a file operation: Errno 0 on success, otherwise the
// system's error number and its text.
struct TFileStatus {
  int Errno = 0;
  std::string Reason;
  // The name is taken by something that is not a regular file (Errno is
  // then EINVAL and Reason says what it is).
  bool WrongType = false;

  bool Ok() const { return Errno == 0; }
  static TFileStatus Success() { return {}; }
  static TFileStatus FromErrno(int err);
  // "it is a named pipe (FIFO), not a regular file", from the file's mode.
  static TFileStatus NotRegular(mode_t mode);
};

// What tells one state of a file from another on disk: a file that was
// replaced, grew or was touched has another stamp.
struct TFileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  int64_t ModifiedNs = 0;
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};
// The stamp of the file at path (through symbolic links); Exists false
// when nothing is there.
TFileStamp StampOf(const std::string& path);

// What a file of that mode is: "a directory", "a named pipe (FIFO)", ...
std::string FileKindText(mode_t mode);

}  // namespace sys
