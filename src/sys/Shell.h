#pragma once
#include <string>

// The user's command interpreter and the working directory around it.
namespace sys {

// COMSPEC if set, else SHELL, else /bin/sh.
std::string CommandInterpreter();

// Runs the interpreter with no arguments, in the foreground, and waits for
// it. False when it could not be started.
bool RunCommandInterpreter();

// The current directory, or empty when it cannot be read.
std::string CurrentDirectory();

// Changes to dir; on failure returns false and sets why to the system's
// reason.
bool ChangeDirectory(const std::string& dir, std::string& why);

}  // namespace sys
