/*
 * Turns the collection of subscribed groups into the bytes of one object stream and back, and
 * keeps those bytes in a file in the current directory. Loading reads the file, parses it and,
 * when that fails, tries to move the file aside before an empty store takes its place. Saving
 * serialises first and touches the disk only afterwards. Failures come back as status values and
 * message texts, and a load hands back a usable collection even then. No state is held here
 * between calls, so the caller must remember LeftInPlace and refrain from saving when it is set.
 */
#include "config/GroupStore.h"

#include <cerrno>

#include "sys/AtomicFile.h"
#include "sys/FileOps.h"
#include "sys/FileRead.h"
#include "ui/collection/ObjectStream.h"

namespace config {
namespace {

std::string ReadFailureText(const std::string& why, const std::string& keptAs) {
  return std::string(GroupFileName) + " could not be read: " + why + ". It was kept as " + keptAs +
         ", and no groups are subscribed.";
}

}  // namespace

// The extension stays at three characters for attempts 0 to 99: 0 gives BAD, 7 gives BA7 and 42
// gives B42.
std::string KeptGroupFileName(int attempt) {
  if (attempt == 0) return "RAVLOK.BAD";
  if (attempt < 10) return "RAVLOK.BA" + std::to_string(attempt);
  return "RAVLOK.B" + std::to_string(attempt);
}

TGroupStoreBytes WriteGroupStore(const TGroupCollection& groups) {
  RegisterGroupStreams();
  ui::TObjectStream s;
  s.Put(&groups);
  TGroupStoreBytes result;
  // On a stream failure Bytes stays empty, so a caller must look at Status before writing them
  // out.
  if (!s.Ok()) {
    result.Status =
        TStoreStatus::Failure(WriteFailureText(GroupFileName, std::string(StreamStatusText(s.Status()))));
    return result;
  }
  result.Bytes = s.TakeBytes();
  return result;
}

TGroupStoreRead ReadGroupStore(std::string_view bytes) {
  RegisterGroupStreams();
  TGroupStoreRead result;
  if (bytes.empty()) {
    result.Reason = "the file is empty";
    return result;
  }
  ui::TObjectStream s{std::string(bytes)};
  std::unique_ptr<ui::TObject> obj = s.Get();
  if (!s.Ok()) {
    result.Reason = std::string(StreamStatusText(s.Status()));
    return result;
  }
  // A null object fails this cast too, so it is reported the same way as an object of another
  // type.
  if (!dynamic_cast<TGroupCollection*>(obj.get())) {
    result.Reason = "it holds another object type";
    return result;
  }
  // The file holds one object; whatever follows the collection is not read.
  result.Groups.reset(static_cast<TGroupCollection*>(obj.release()));
  return result;
}

TGroupStoreLoad LoadGroupStore(bool createMissing) {
  TGroupStoreLoad result;
  std::string bytes;
  sys::TFileStatus read = sys::ReadFileBytes(GroupFileName, bytes, MaxGroupFileSize);
  // Stays empty when the file is simply missing (ENOENT); the steps below take a non-empty text to
  // mean that a file exists but could not be used.
  std::string why;
  if (read.Ok() && bytes.size() > MaxGroupFileSize) {
    why = "the file is too large";
  } else if (read.Ok()) {
    TGroupStoreRead parsed = ReadGroupStore(bytes);
    if (parsed.Groups) {
      result.Groups = std::move(parsed.Groups);
      return result;
    }
    why = parsed.Reason;
  } else if (read.Errno != ENOENT) {
    why = read.Reason;
  }
  result.Groups = std::make_unique<TGroupCollection>();

  // A file the user may not read is no damaged one: it stays where it is,
  // for the user to mend its permissions, and is never written over.
  if (!read.Ok() && (read.Errno == EACCES || read.Errno == EPERM)) {
    result.LeftInPlace = true;
    result.Status = TStoreStatus::Failure(std::string(GroupFileName) + " could not be read: " + why +
                                          ". It is left as it is and will not be written over; no groups are"
                                          " subscribed.");
    return result;
  }

  if (!why.empty()) {
    // Starting from EEXIST lets the loop make its first attempt. It goes on only while the name is
    // taken: with RAVLOK.BAD and RAVLOK.BA1 present, attempt 2 succeeds as RAVLOK.BA2. Any other
    // error ends it at once, and after 100 taken names EEXIST remains and counts as failure below.
    sys::TFileStatus kept = sys::TFileStatus::FromErrno(EEXIST);
    for (int attempt = 0; attempt < KeptGroupFileNames && kept.Errno == EEXIST; ++attempt) {
      kept = sys::RenameNoReplace(GroupFileName, KeptGroupFileName(attempt));
      if (kept.Ok()) result.KeptAs = KeptGroupFileName(attempt);
    }
    if (!kept.Ok()) {
      result.LeftInPlace = true;
      result.Status = TStoreStatus::Failure(std::string(GroupFileName) + " could not be read: " + why +
                                            ". It could not be kept under another name (" + kept.Reason +
                                            "), so it is left as it is and will not be written over;"
                                            " no groups are subscribed.");
      // Returning here keeps the empty store below from replacing the file that could not be
      // moved.
      return result;
    }
    result.Status = TStoreStatus::Failure(ReadFailureText(why, result.KeptAs));
  }

  if (!createMissing) return result;
  // A first start (or a start after the damaged file was moved aside) gets
  // the empty store on disk at once.
  TGroupStoreBytes empty = WriteGroupStore(*result.Groups);
  sys::TFileStatus written = sys::WriteFileAtomic(GroupFileName, empty.Bytes);
  if (!written.Ok()) {
    std::string text = WriteFailureText(GroupFileName, written.Reason);
    // An earlier message about the damaged file is kept and the write error is added after it, so
    // the user learns of both.
    result.Status = TStoreStatus::Failure(result.Status.Ok() ? text : result.Status.Message + " " + text);
    return result;
  }
  // False after a damaged file was moved aside, although an empty store was written then too;
  // KeptAs tells that case.
  result.Created = why.empty();
  return result;
}

TStoreStatus GroupFileLeftInPlaceStatus() {
  return TStoreStatus::Failure(std::string(GroupFileName) +
                               " was not written: it could not be read at start-up and is kept as it is.");
}

TStoreStatus SaveGroupStore(const TGroupCollection& groups) {
  if (groups.Empty()) {
    sys::TFileStatus removed = sys::RemoveFile(GroupFileName);
    if (!removed.Ok())
      return TStoreStatus::Failure("Could not delete " + std::string(GroupFileName) + ": " + removed.Reason +
                                   ".");
    return TStoreStatus::Success();
  }
  TGroupStoreBytes bytes = WriteGroupStore(groups);
  // Leaving before the write keeps the file on disk unchanged when the groups cannot be
  // serialised.
  if (!bytes.Status.Ok()) return bytes.Status;
  sys::TFileStatus written = sys::WriteFileAtomic(GroupFileName, bytes.Bytes);
  if (!written.Ok()) return TStoreStatus::Failure(WriteFailureText(GroupFileName, written.Reason));
  return TStoreStatus::Success();
}

}  // namespace config
