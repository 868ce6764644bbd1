#include "app/NewsrcCommand.h"

#include <cerrno>
#include <string>

#include "cache/HeaderCache.h"
#include "config/GroupStore.h"
#include "config/Newsrc.h"
#include "config/Settings.h"
#include "config/StoredState.h"
#include "news/GroupCache.h"
#include "news/SessionState.h"
#include "sys/DirLock.h"
#include "sys/FileOps.h"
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

// The header cache the reader keeps the exact read marks in, for the
// server it would talk to: the one named for this run, else Setup's.
class TExactStore {
 public:
  // Nothing to use without a server (the marks are kept per server), with
  // caching off or in a directory that cannot be written; a missing file is
  // made only when Make (an import) asks for it. The cache is opened on
  // state, which must outlive the store.
  TExactStore(news::TNewsState& state, const TCommandLine& line, bool make) : State(state) {
    config::TSettings& settings = State.Stored.Settings;
    config::LoadSettings(settings);
    // A RAVLOK.PRM that cannot be read names no server; the screen's start
    // tells the user about it. The server goes through the field as the
    // reader's own does, so that it is named the same.
    config::TNewsParams params = config::ZeroParams();
    config::LoadParams(params);
    if (!line.Server.empty()) params.NewsServer.Set(line.Server);
    Server = params.NewsServer.Text();
    std::string path = settings.Text("cache_file");
    if (path.empty()) path = cache::CacheFileName;
    if (Server.empty() || settings.Integer("cache_size_mb") <= 0 || State.Stored.Access.ReadOnlyDirectory ||
        (!make && !sys::NameTaken(path)))
      return;
    news::OpenHeaderCache(State);
    Cache = news::HeaderCache(State);
  }
  ~TExactStore() { news::CloseHeaderCache(State); }
  TExactStore(const TExactStore&) = delete;
  TExactStore& operator=(const TExactStore&) = delete;

  bool Usable() const { return Cache && Cache->Enabled(); }
  const std::string& ServerName() const { return Server; }

  // The group's read marks by the rule a group's opening follows.
  std::vector<config::TReadRange> Of(const config::TGroupRec& group) {
    std::optional<cache::TReadState> state;
    if (std::optional<cache::TGroupInfo> info = Cache->FindGroup(Server, group.Name))
      state = Cache->ReadState(info->Id);
    std::vector<config::TReadRange> runs;
    const cache::TNumberSet read = news::ExactReadMarks(state, group);
    for (const auto& [first, last] : read.Items()) runs.push_back({first, last});
    return runs;
  }

  // Keeps each group's marks beside the ranges the store now holds; false
  // when the cache stopped on the way.
  bool Keep(const std::vector<config::TNewsrcGroup>& exact, const config::TGroupCollection& groups) {
    for (const config::TNewsrcGroup& g : exact) {
      const config::TGroupRec* rec = groups.Find(g.Name);
      if (!rec) continue;
      std::optional<cache::TGroupInfo> info = Cache->OpenGroup(Server, g.Name);
      if (!info) return false;
      cache::TNumberSet read;
      for (const config::TReadRange& r : g.Ranges) read.Add(r.First, r.Last);
      Cache->SetReadState(info->Id, read, news::RangesText(rec->Ranges));
      if (!Cache->Enabled()) return false;
    }
    return true;
  }

  // What the cache had to say (a file set aside, a full disk).
  std::vector<std::string> Notices() { return Cache ? Cache->TakeNotices() : std::vector<std::string>{}; }

 private:
  news::TNewsState& State;
  std::string Server;
  cache::THeaderCache* Cache = nullptr;
};

}  // namespace

int RunNewsrcCommands(const TCommandLine& line, std::FILE* out, std::FILE* err) {
  // A state of the commands' own: the program's is not made for them.
  config::TStoredState stored;
  news::TNewsState state{stored};
  sys::TDirLock lock;
  config::TDirLockResult locked = config::LockDirectory(lock, stored);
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

  TExactStore exact(state, line, !line.ImportNewsrc.empty());
  config::TExactReadMarks exactOf;
  if (exact.Usable()) exactOf = [&exact](const config::TGroupRec& g) { return exact.Of(g); };
  auto printNotices = [&] {
    for (const std::string& notice : exact.Notices()) PrintLine(out, "ravlok: " + notice);
  };

  if (!line.ImportNewsrc.empty()) {
    if (stored.Access.ReadOnlyDirectory) {
      PrintLine(err, "ravlok: nothing was imported: " + locked.Message);
      return NewsrcExitCode;
    }
    config::TNewsrcImport imported = config::ImportNewsrcFile(line.ImportNewsrc, *groups, exactOf);
    if (!imported.Status.Ok()) {
      PrintLine(err, "ravlok: " + imported.Status.Message);
      return NewsrcExitCode;
    }
    config::TStoreStatus saved = config::SaveGroupStore(*groups);
    if (!saved.Ok()) {
      PrintLine(err, "ravlok: nothing was imported: " + saved.Message);
      return NewsrcExitCode;
    }
    // The store went first: a cache that fails now leaves marks that no
    // longer match the store's ranges, and the store's win.
    const bool kept = !exactOf || exact.Keep(imported.Exact, *groups);
    for (const std::string& change : imported.Report) PrintLine(out, change);
    printNotices();
    if (!kept && imported.GroupsCut > 0) {
      PrintLine(err,
                std::string("ravlok: the header cache could not keep the exact read marks; ") +
                    config::GroupFileName + " holds the " + std::to_string(config::ReadRangeCount) +
                    " largest read ranges of each group, the articles of the others show as unread again.");
      return NewsrcExitCode;
    }
    if (!exactOf && imported.GroupsCut > 0 && exact.ServerName().empty() &&
        stored.Settings.Integer("cache_size_mb") > 0)
      PrintLine(
          out,
          "Name the news server (-s HOST or Session Setup) and import again to keep every read mark in the "
          "header cache.");
  }

  if (!line.ExportNewsrc.empty()) {
    config::TStoreStatus exported = config::ExportNewsrcFile(line.ExportNewsrc, *groups, exactOf);
    if (!exported.Ok()) {
      PrintLine(err, "ravlok: " + exported.Message);
      return NewsrcExitCode;
    }
    PrintLine(out, exported.Message);
    printNotices();
  }
  return 0;
}

}  // namespace app
