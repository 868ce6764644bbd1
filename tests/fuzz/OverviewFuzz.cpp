// Feeds arbitrary bytes, split at LF, to the overview line reader, and the
// lines it accepts to the reply-tree arrangement. A line that is accepted
// must hold no CR, LF or NUL and a number of 1 or more whose text reads
// back to it; the arrangement must place every article once, roots at
// depth 0 and each other article one level below the one before it or
// higher. A crash, a sanitizer report or a trap is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/Overview.h"
#include "news/ReferenceThreads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<news::TThreadItem> items;
  size_t at = 0;
  while (at <= input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(at, end - at);
    if (const auto parsed = news::ParseOverviewLine(line)) {
      if (parsed->Number < 1) __builtin_trap();
      if (std::to_string(parsed->Number) !=
          std::string(parsed->NumberText).erase(0, parsed->NumberText.find_first_not_of('0')))
        __builtin_trap();
      for (std::string_view field : {parsed->Subject, parsed->From, parsed->MessageId, parsed->References})
        if (field.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) __builtin_trap();
      const bool prefixed = parsed->Subject.size() >= 5 && parsed->Subject.substr(0, 4) == "Re: ";
      items.push_back({parsed->Number, parsed->MessageId, parsed->References,
                       prefixed ? parsed->Subject.substr(4) : parsed->Subject,
                       prefixed || !parsed->References.empty()});
    }
    at = end + 1;
  }
  const std::vector<news::TThreadPlace> places = news::ThreadByReferences(items);
  if (places.size() != items.size()) __builtin_trap();
  std::vector<bool> seen(items.size());
  int previous = -1;
  for (const news::TThreadPlace& place : places) {
    if (place.Item >= items.size() || seen[place.Item]) __builtin_trap();
    seen[place.Item] = true;
    if (place.Depth < 0 || place.Depth > previous + 1) __builtin_trap();
    previous = place.Depth;
  }
  return 0;
}
