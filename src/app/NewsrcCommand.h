#pragma once
#include <cstdio>

#include "app/CommandLine.h"

namespace app {

// --import-newsrc and --export-newsrc, without the screen: takes the
// directory lock, reads RAVLOK.GRP from the current directory, imports (and
// saves) and then exports. What changed goes to out, failures to err.
// Returns the exit code: 0, NewsrcExitCode, or the lock's own codes.
int RunNewsrcCommands(const TCommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace app
