#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "sys/FileStatus.h"

namespace sys {

// Replaces the file at path with data so that the file is always either the
// old content or the new, never a cut-short mix: the data goes to a new
// temporary file in the same directory (created exclusively, never through a
// symbolic link found at its name), is flushed to disk, and is then renamed
// over the file. On any failure the temporary file is removed, the file is
// left as it was and the status carries the system's reason.
//
// When path is a symbolic link (or a chain of them) to a regular file, or to
// a name not taken yet, the file the link names is the one replaced, so the
// link stays a link. A link to anything else (a device, a pipe) is itself
// replaced by the new file: nothing is ever renamed over a device.
TFileStatus WriteFileAtomic(const std::string& path, std::string_view data);

// The same, for a file whose contents come in pieces (the rest of an
// article read off the network): Open makes the temporary file, Write adds
// to it, Commit puts it in place of the file path names (as above). A
// writer that goes without a successful Commit removes its temporary file,
// so the file keeps what it held.
class TAtomicWriter {
 public:
  TAtomicWriter() = default;
  ~TAtomicWriter();
  TAtomicWriter(const TAtomicWriter&) = delete;
  TAtomicWriter& operator=(const TAtomicWriter&) = delete;

  TFileStatus Open(const std::string& path);
  // After a failure further writes do nothing and give that failure again.
  TFileStatus Write(std::string_view data);
  TFileStatus Commit();
  // Removes the temporary file; the file stays as it was.
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  TFileStatus status_;
};

// The file a save of path writes, as above.
std::string SaveTarget(const std::string& path);

// The temporary name tried on the given attempt (0, 1, ...): the file's name,
// ".tmp", this process's id, "-" and the attempt, so that no two runs share
// one. A name that is taken by anything at all is skipped for the next one.
std::string AtomicTempName(const std::string& path, int attempt);
constexpr int AtomicTempAttempts = 100;

// Removes the temporary files that saves of path (as SaveTarget resolves it)
// left behind in a run that died: regular files named path.tmp, path.tmpN or
// path.tmpPID-N whose process no longer runs. The caller must keep other
// copies of the program away (the directory lock). Returns how many went.
int RemoveStaleTemporaries(const std::string& path);

// Test seam: the call that writes the temporary file's contents, so a test
// can make a write fail part-way. nullptr restores the system's write.
using TWriteFunction = ssize_t (*)(int fd, const void* buf, std::size_t count);
void SetAtomicWriteFunction(TWriteFunction fn);

}  // namespace sys
