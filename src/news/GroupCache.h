#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/HeaderCache.h"
#include "config/GroupRec.h"
#include "news/Overview.h"

// The header cache as the reader uses it: the one file opened at start, and
// what one opening of a group takes from it and gives to it.
namespace news {

struct TNewsState;

// The cache of the run the state is of; null when there is none
// (cache_size_mb = 0, or before start-up opened it).
cache::THeaderCache* HeaderCache(const TNewsState& state);
// Opens the file the settings name in the current directory (replacing an
// open one); Close forgets it.
void OpenHeaderCache(TNewsState& state);
void CloseHeaderCache(TNewsState& state);
// The server a group is cached for: as Setup names it ("host:port").
std::string CacheServerName(const TNewsState& state);
// Boxes for what the cache has to say (a file set aside, the disk full),
// and its log lines into the connection log.
void ReportCacheNotices(TNewsState& state);

// Command cmCache: the file's size, and on Yes (default No) clearing it.
void CacheCommand(TNewsState& state);
// Command cmOffline: without a server, the news-groups window over the
// subscribed groups, whose lists open from the cache ("offline" in the
// titles). Connected, it only brings the window forward.
void OpenOfflineGroups(TNewsState& state);
// True when the cache holds articles of a subscribed group of the server
// Setup names.
bool CacheHoldsSubscribedGroup(const TNewsState& state);
// The server could not be reached: when the cache holds a subscribed
// group, the log says so once (UnreachableOfflineText) and the news-groups
// window opens over the cache as cmOffline opens it. Otherwise, or when
// that window is already open, nothing changes.
void ReadOfflineWithoutServer(TNewsState& state);
inline constexpr const char* UnreachableOfflineText =
    "--- News server unreachable: the groups in the cache are read offline";
// True (after a box saying so) when Command needs the server and there is
// none while the groups are read offline.
bool NeedsServerOffline(const TNewsState& state, uint16_t command);
inline constexpr const char* OfflineTitle = "News Groups (offline)";
inline constexpr const char* NeedsServerText = "Not connected: this needs the news server.";
// "12.3 MB".
std::string CacheSizeText(int64_t Bytes);

// The group store's 20 ranges as the cache remembers them beside the exact
// read marks.
std::string RangesText(const std::array<config::TReadRange, config::ReadRangeCount>& Ranges);

// The group's exact read marks from what the cache holds of them: the
// cache's own while the store still holds the ranges they were written
// with, else the store's ranges (the store was changed without the cache
// and wins).
cache::TNumberSet ExactReadMarks(const std::optional<cache::TReadState>& State,
                                 const config::TGroupRec& Group);

// One opening of one group of one server.
class TGroupCache {
 public:
  // Inactive (everything goes to the server, nothing is kept) without a
  // cache, or once it stopped.
  TGroupCache(cache::THeaderCache* Cache, std::string_view Server, const config::TGroupRec& Group);
  TGroupCache(const TGroupCache&) = delete;
  TGroupCache& operator=(const TGroupCache&) = delete;
  ~TGroupCache();

  bool Active() const;

  // The server answered GROUP with Low..High. What the cache holds is
  // checked against it: numbers below Low leave; when the numbers went
  // backwards the group was renumbered and its cache is dropped (Log hears
  // of it, here and at Confirm).
  void Begin(int32_t Low, int32_t High, const std::function<void(const std::string&)>& Log);
  // The newest cached article, while the server has still to tell which
  // article that number is now; nothing once told, or when there is nothing
  // to ask (no rows, or the number lies below the server's first).
  std::optional<int32_t> Unconfirmed() const;
  // What the server tells of Unconfirmed(): its Message-ID, or nothing
  // when it cannot tell. Another Message-ID than the cached one means the
  // group was renumbered: its cache is dropped, the log hears of it, and
  // true is returned; whatever was taken from the cache since Begin is of
  // other articles, and everything is asked of the server anew.
  bool Confirm(std::optional<std::string_view> ServerId, const std::function<void(const std::string&)>& Log);

  // A request split into what the cache holds (FromCache) and what the
  // server is asked for, in number order.
  struct TPiece {
    int32_t First = 0;
    int32_t Last = 0;
    bool FromCache = false;
  };
  std::vector<TPiece> Split(int32_t First, int32_t Last) const;
  // The cached rows of First..Last in number order, each as the overview
  // line the server sent (the views last for the call).
  void ForEachLine(int32_t First, int32_t Last, const std::function<void(const TOverviewLine&)>& Each);
  // Lines are about to come from the server: the writing gets ready
  // while they are on their way.
  void ExpectLines();
  // A line the server sent, and the numbers it answered in full.
  void Keep(const TOverviewLine& Line);
  void Covered(int32_t First, int32_t Last);
  // Puts what was kept into the file.
  void Finish();

  // The group's exact read marks: the cache's when the store's ranges are
  // still those the cache last saw, else the store's (the store wins).
  bool IsRead(int32_t N) const;
  // The numbers a list without the server may cover: up to the last the
  // cache was answered for, down to the first below which it lacks a
  // number that is not read. Nothing when it holds none.
  std::optional<std::pair<int32_t, int32_t>> CachedSpan() const;
  const cache::TNumberSet& ReadMarks() const { return Read; }
  int64_t GroupId() const { return Id; }

 private:
  // The writer of this opening, made when first wanted.
  cache::THeaderCache::TWriter& Writing();
  // The group was renumbered (Why says how): its cache goes.
  void DropData(const std::string& Why, const std::function<void(const std::string&)>& Log);

  cache::THeaderCache* Cache;
  int64_t Id = 0;
  // The server's numbers at the group's last opening.
  int32_t LastLow = 0;
  int32_t LastHigh = 0;
  // The server's numbers at this opening.
  int32_t Low = 0;
  int32_t High = 0;
  // The newest cached article and its Message-ID, until Confirm.
  std::optional<std::pair<int32_t, std::string>> ToConfirm;
  cache::TNumberSet CoveredSet;
  cache::TNumberSet Read;
  std::unique_ptr<cache::THeaderCache::TWriter> Writer;
  // The group was made the most recently used (or will be, by Writer's
  // commit); otherwise that is done when the opening ends.
  bool Touched = false;
};

// The exact read marks after a list closed: those of Before outside
// First..Last stay; inside it everything counts read but the articles of
// Unread (the list's articles still unread).
cache::TNumberSet MergedReadMarks(const cache::TNumberSet& Before, int32_t First, int32_t Last,
                                  std::vector<int32_t> Unread);

}  // namespace news
