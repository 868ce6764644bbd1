// Feeds arbitrary bytes to the RAVLOK.GRP reader. Any input must give
// either a whole store that writes back and reads again to the same groups,
// or a reason; bytes added after a store that reads change nothing. A crash,
// a sanitizer report or a trap is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/GroupStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config::TGroupStoreRead read =
      config::ReadGroupStore(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.Groups) {
    if (read.Reason.empty()) __builtin_trap();
    return 0;
  }
  config::TGroupStoreRead longer =
      config::ReadGroupStore(std::string(reinterpret_cast<const char*>(data), size) + "\x01junk");
  if (!longer.Groups || longer.Groups->Count() != read.Groups->Count()) __builtin_trap();
  config::TGroupStoreBytes again = config::WriteGroupStore(*read.Groups);
  if (!again.Status.Ok() || again.Bytes.back() != '\0') __builtin_trap();
  config::TGroupStoreRead reread = config::ReadGroupStore(again.Bytes);
  if (!reread.Groups || reread.Groups->Count() != read.Groups->Count()) __builtin_trap();
  for (int i = 0; i < read.Groups->Count(); ++i) {
    const config::TGroupRec* a = read.Groups->Group(i);
    const config::TGroupRec* b = reread.Groups->Group(i);
    if (a->Name != b->Name || a->Ranges != b->Ranges || b->FirstArticle != 0 || b->LastArticle != 0)
      __builtin_trap();
  }
  return 0;
}
