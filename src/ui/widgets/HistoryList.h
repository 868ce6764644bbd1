#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The program-wide history of input lines: one list of strings per id,
// shared by every input line with that id. All lists together hold at most
// HistoryCapacity bytes of text; past that the oldest entries, of any list,
// are forgotten.
namespace ui {

constexpr size_t HistoryCapacity = 4096;
constexpr size_t HistoryMaxEntry = 255;

// Records text as the newest entry of list id. Empty text is not recorded;
// text already in the list moves to the front instead of appearing twice;
// text longer than HistoryMaxEntry bytes is cut.
void HistoryAdd(uint8_t id, std::string_view text);
int HistoryCount(uint8_t id);
// Entry index of list id, 0 being the newest; empty when out of range.
std::string HistoryStr(uint8_t id, int index);
void ClearHistory();

}  // namespace ui
