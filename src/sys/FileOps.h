#pragma once
#include <string>

#include "sys/FileStatus.h"

namespace sys {

// Renames from to to, failing with EEXIST rather than replacing anything
// already at to.
TFileStatus RenameNoReplace(const std::string& from, const std::string& to);

// Deletes a file; one that is already missing is not an error.
TFileStatus RemoveFile(const std::string& path);

// Anything at all (a dangling symbolic link included) has that name.
bool NameTaken(const std::string& path);

}  // namespace sys
