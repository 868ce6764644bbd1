/*
 * Turns error numbers, file modes and stat results into the small values that file operations hand
 * back or compare.
 */
#include "sys/FileStatus.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace sys {

TFileStatus TFileStatus::FromErrno(int err) {
  TFileStatus status;
  status.Errno = err;
  status.Reason = std::strerror(err);
  return status;
}

TFileStatus TFileStatus::NotRegular(mode_t mode) {
  TFileStatus status;
  // EINVAL makes Ok() false, and WrongType tells this case from a system call that failed with
  // EINVAL itself.
  status.Errno = EINVAL;
  status.WrongType = true;
  status.Reason = "it is " + FileKindText(mode) + ", not a regular file";
  return status;
}

TFileStamp StampOf(const std::string& path) {
  TFileStamp stamp;
  struct stat info;
  // Any failure of stat, not just a missing file, gives the default stamp, so two failed looks
  // compare equal.
  if (::stat(path.c_str(), &info) != 0) return stamp;
  stamp.Exists = true;
  stamp.Device = info.st_dev;
  stamp.Inode = info.st_ino;
  stamp.Size = info.st_size;
  // Widened before multiplying; 2 s and 5 ns give 2000000005.
  stamp.ModifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

std::string FileKindText(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something other than a file";
}

}  // namespace sys
