#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "config/GroupRec.h"
#include "config/StoreStatus.h"

namespace config {

inline constexpr const char* GroupFileName = "RAVLOK.GRP";
// The names a damaged RAVLOK.GRP is kept under, tried in this order:
// RAVLOK.BAD, RAVLOK.BA1 .. RAVLOK.BA9, RAVLOK.B10 .. RAVLOK.B99.
std::string KeptGroupFileName(int attempt);
inline constexpr int KeptGroupFileNames = 100;

// The largest file a full collection of the longest names can make.
inline constexpr std::size_t MaxGroupFileSize = 8 + ui::TCollection::MaxCollectionSize * (163 + 255) + 1;

// The bytes of RAVLOK.GRP for a collection; Ok false (with the reason) when
// the collection cannot be stored.
struct TGroupStoreBytes {
  TStoreStatus Status;
  std::string Bytes;
};
TGroupStoreBytes WriteGroupStore(const TGroupCollection& groups);

// The collection a file's bytes hold. Groups is nullptr exactly when the
// bytes are not one whole group collection; Reason then says why.
struct TGroupStoreRead {
  std::unique_ptr<TGroupCollection> Groups;
  std::string Reason;
};
TGroupStoreRead ReadGroupStore(std::string_view bytes);

struct TGroupStoreLoad {
  std::unique_ptr<TGroupCollection> Groups;  // never nullptr
  // Ok false: Message is for the error box (a damaged file, or a new file
  // that could not be written).
  TStoreStatus Status;
  bool Created = false;  // there was no file, and the empty store was written
  std::string KeptAs;    // the name a damaged file now has
  // The file could not be read and stays where it is (it could not be
  // moved aside, or may not be read): it holds the only copy of the user's
  // read state, and no save of this run may write over it.
  bool LeftInPlace = false;
};

// Loads RAVLOK.GRP from the current directory. A missing file is created at
// once holding an empty store. A file that cannot be read as a group
// collection is renamed (never overwritten, never deleted) and the store
// starts empty; if it cannot be renamed it stays in place (LeftInPlace),
// and so does a file that may not be read (permission denied), which is
// never renamed. With createMissing false (a directory that cannot be
// written) a missing file is not created.
TGroupStoreLoad LoadGroupStore(bool createMissing = true);

// Writes the groups back: deletes RAVLOK.GRP when there are none, otherwise
// replaces it only once the new content is safely on disk. The caller
// keeps it from a file a load left in place (GroupFileLeftInPlaceStatus).
TStoreStatus SaveGroupStore(const TGroupCollection& groups);
// What a save says instead of writing over a file left in place.
TStoreStatus GroupFileLeftInPlaceStatus();

}  // namespace config
