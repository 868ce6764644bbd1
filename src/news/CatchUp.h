#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/GroupRec.h"

// Catching up a group (command cmCatchUp): its articles count as read
// without being listed, all but the latest few.
namespace news {

struct TNewsState;

// The count typed into "Save up to last": a signed 32-bit decimal number,
// blanks around it allowed. Nothing when it is not such a number or is
// negative.
std::optional<int32_t> ParseKeepCount(std::string_view text);

// Replaces group's read ranges so that First..Last-Keep count as read and
// the Keep highest numbers (and any above Last) as unread: range 1 becomes
// First..Last-Keep, or empty when that is no range at all; ranges 2 to 20
// become empty.
void CatchUpRanges(config::TGroupRec& group, int32_t first, int32_t last, int32_t keep);

// Command cmCatchUp on the group focused in the news-groups window: asks
// the server for its article numbers with GROUP, asks the user how many of
// the latest to keep unread ("Catch Up Group", 20 at first) and replaces
// the group's read ranges, then writes the group store. A group the server
// does not have, a refused GROUP, Cancel, and no group selected change
// nothing.
void CatchUpGroup(TNewsState& state);

}  // namespace news
