#include "sys/FileStatus.h"

#include <cstring>

namespace sys {

TFileStatus TFileStatus::FromErrno(int err) {
  TFileStatus status;
  status.Errno = err;
  status.Reason = std::strerror(err);
  return status;
}

}  // namespace sys
