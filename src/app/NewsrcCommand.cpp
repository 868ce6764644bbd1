#include "app/NewsrcCommand.h"

#include <cerrno>
#include <string>

#include "config/GroupStore.h"
#include "config/Newsrc.h"
#include "config/StoredState.h"
#include "sys/DirLock.h"
#include "sys/FileRead.h"

namespace app {
namespace {

// The store as the file holds it; a damaged file is left for the program's
// start-up to set aside, with the user told.
std::unique_ptr<config::TGroupCollection> ReadStore(std::string& why) {
  std::string bytes;
  sys::TFileStatus read = sys::ReadFileBytes(config::GroupFileName, bytes, config::MaxGroupFileSize);
  if (!read.Ok() && read.Errno == ENOENT) return std::make_unique<config::TGroupCollection>();
  if (!read.Ok()) {
    why = read.Reason;
    return nullptr;
  }
  if (bytes.size() > config::MaxGroupFileSize) {
    why = "the file is too large";
    return nullptr;
  }
  config::TGroupStoreRead parsed = config::ReadGroupStore(bytes);
  why = parsed.Reason;
  return std::move(parsed.Groups);
}

void PrintLine(std::FILE* f, const std::string& text) {
  std::fputs(text.c_str(), f);
  if (text.empty() || text.back() != '\n') std::fputc('\n', f);
}

}  // namespace

int RunNewsrcCommands(const TCommandLine& line, std::FILE* out, std::FILE* err) {
  sys::TDirLock lock;
  config::TDirLockResult locked = config::LockDirectory(lock);
  if (locked.TurnedAway()) {
    std::fputs(locked.Message.c_str(), err);
    return locked.ExitCode;
  }
  std::string why;
  std::unique_ptr<config::TGroupCollection> groups = ReadStore(why);
  if (!groups) {
    PrintLine(err, std::string("ravlok: ") + config::GroupFileName + " could not be read: " + why +
                       ". Nothing was imported or exported; start ravlok once to set the file aside.");
    return NewsrcExitCode;
  }

  if (!line.ImportNewsrc.empty()) {
    if (config::StoreAccess.ReadOnlyDirectory) {
      PrintLine(err, "ravlok: nothing was imported: " + locked.Message);
      return NewsrcExitCode;
    }
    config::TNewsrcImport imported = config::ImportNewsrcFile(line.ImportNewsrc, *groups);
    if (!imported.Status.Ok()) {
      PrintLine(err, "ravlok: " + imported.Status.Message);
      return NewsrcExitCode;
    }
    config::TStoreStatus saved = config::SaveGroupStore(*groups);
    if (!saved.Ok()) {
      PrintLine(err, "ravlok: nothing was imported: " + saved.Message);
      return NewsrcExitCode;
    }
    for (const std::string& change : imported.Report) PrintLine(out, change);
  }

  if (!line.ExportNewsrc.empty()) {
    config::TStoreStatus exported = config::ExportNewsrcFile(line.ExportNewsrc, *groups);
    if (!exported.Ok()) {
      PrintLine(err, "ravlok: " + exported.Message);
      return NewsrcExitCode;
    }
    PrintLine(out, exported.Message);
  }
  return 0;
}

}  // namespace app
