#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reading the parts of a server's reply lines that several commands share.
namespace news {

// Skips blanks from Position (0 = the first character), reads the next
// blank-separated word as a signed 32-bit decimal number and moves
// Position past it. -1 when there is no word or it is not such a number.
int32_t NextNumber(std::string_view Text, size_t& Position);

// Removes from the front of Text every character whose code is 32 or less.
void TrimLeading(std::string& Text);

}  // namespace news
