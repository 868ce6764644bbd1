#include "sys/FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

TFileStatus RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return TFileStatus::Success();
  if (errno != EINVAL && errno != ENOSYS) return TFileStatus::FromErrno(errno);
  // A file system without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return TFileStatus::Success();
  }
  if (errno != EPERM && errno != ENOTSUP) return TFileStatus::FromErrno(errno);
  // No hard links either; the directory lock keeps other copies of the
  // program away between the check and the rename.
  if (NameTaken(to)) return TFileStatus::FromErrno(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return TFileStatus::FromErrno(errno);
  return TFileStatus::Success();
}

TFileStatus RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return TFileStatus::FromErrno(errno);
  return TFileStatus::Success();
}

bool NameTaken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace sys
