#pragma once
#include <functional>
#include <string_view>

// Ending the program from deep inside a command (a foreign parameter file,
// the read time-out's Cancel): the screen is given back first, then the
// message goes to standard output and the process ends with the code.
namespace sys {

[[noreturn]] void Halt(int code, std::string_view message);

// What gives the terminal back before the message is printed.
void SetScreenRestorer(std::function<void()> restorer);

// Tests replace the ending itself (so that it can be observed instead of
// ending the test run); the handler must not return.
using THaltHandler = std::function<void(int code, std::string_view message)>;
void SetHaltHandler(THaltHandler handler);

}  // namespace sys
