#pragma once
// What the postponed-article tests look at: the files in the harness's
// POSTPONE folder and the lines of the connection log.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compose/Postponed.h"
#include "net/server/LogWindow.h"
#include "support/AppHarness.h"
#include "ui/editor/Terminal.h"

namespace postponedtest {

// The names in the folder, sorted; with the folder's path when full.
inline std::vector<std::string> Kept(const testing_support::TAppHarness& h, bool full = true) {
  std::vector<std::string> names;
  const std::string folder = h.Dir.File(compose::PostponedFolder);
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(full ? folder + "/" + e->d_name : std::string(e->d_name));
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool Logged(const testing_support::TAppHarness& h, const std::string& line) {
  if (ui::TTerminal* t = h.State().Log.Terminal())
    for (int i = 0; i < t->LineCount(); ++i)
      if (t->Line(i) == line) return true;
  return false;
}

}  // namespace postponedtest
