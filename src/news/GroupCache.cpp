/*
 * Ties the reader to the header cache: it opens and closes the one cache held in the state, serves
 * the commands that show it, clear it or read offline from it, and lets each opening of a group
 * draw on it. In TGroupCache the constructor looks the group up, Begin checks the stored rows
 * against the server's numbers, Split tells what must still be fetched, Keep and Covered gather
 * the replies, and Finish hands them over to be committed. Without a working cache, Split leaves
 * every number to the server and nothing is kept.
 */
#include "news/GroupCache.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "config/Commands.h"
#include "config/GroupStore.h"
#include "config/Settings.h"
#include "config/StoredState.h"
#include "net/server/LogWindow.h"
#include "news/NewsGroupsWindow.h"
#include "news/SessionState.h"
#include "ui/widgets/MsgBox.h"

namespace news {

namespace {

// The most bytes of new rows whose commit waits until the list is up
// (about 3,000 articles).
constexpr size_t CommitLaterBytes = size_t{1} << 20;

// Unused entries and ranges whose First lies above Last add nothing, so their numbers count as
// unread.
cache::TNumberSet FromRanges(const std::array<config::TReadRange, config::ReadRangeCount>& ranges) {
  cache::TNumberSet set;
  for (const config::TReadRange& r : ranges)
    if (r.First != config::EmptyRange.First && r.First <= r.Last) set.Add(r.First, r.Last);
  return set;
}
}  // namespace

cache::THeaderCache* HeaderCache(const TNewsState& state) { return state.Cache.get(); }

void OpenHeaderCache(TNewsState& state) {
  // The old cache goes before the new one is made, so the two never have the file at the same
  // time; a size of 0 or less then leaves none.
  state.Cache.reset();
  const int64_t sizeMb = state.Stored.Settings.Integer("cache_size_mb");
  if (sizeMb <= 0) return;
  cache::TCacheOptions options;
  options.Path = state.Stored.Settings.Text("cache_file");
  if (options.Path.empty()) options.Path = cache::CacheFileName;
  options.SizeBound = sizeMb << 20;
  // Both settings are in megabytes, and the shift by 20 makes bytes of them. Bodies can claim no
  // more than the whole file: with cache_size_mb 100 and cache_bodies_mb 300 the bound is 100 MB.
  options.BodiesBound = std::min(sizeMb, state.Stored.Settings.Integer("cache_bodies_mb")) << 20;
  state.Cache = std::make_unique<cache::THeaderCache>(options);
}

void CloseHeaderCache(TNewsState& state) { state.Cache.reset(); }

std::string CacheServerName(const TNewsState& state) { return state.Stored.Params.NewsServer.Text(); }

void ReportCacheNotices(TNewsState& state) {
  if (!state.Cache) return;
  for (const std::string& line : state.Cache->TakeLog()) state.Log.WriteLine("--- " + line);
  for (const std::string& notice : state.Cache->TakeNotices())
    ui::MessageBox(notice, ui::mfWarning | ui::mfOKButton);
}

std::string CacheSizeText(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

void CacheCommand(TNewsState& state) {
  cache::THeaderCache* c = HeaderCache(state);
  if (!c) {
    ui::MessageBox("No header cache is kept this session.", ui::mfInformation | ui::mfOKButton);
    return;
  }
  const std::string name = state.Stored.Settings.Text("cache_file");
  std::string text = "The header cache " + name + " takes " + CacheSizeText(c->FileSize()) + " (" +
                     CacheSizeText(c->BodiesSize()) + " of it read articles).";
  // A cache that stopped during the session is still an object with a size to show, but clearing
  // it is not offered.
  if (!c->Enabled()) {
    ui::MessageBox(text + " Caching has stopped this session.", ui::mfInformation | ui::mfOKButton);
    return;
  }
  if (ui::MessageBox(text + " Clear it? Read marks are kept.",
                     ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton | ui::mfDefaultNo) != ui::cmYes)
    return;
  c->Clear();
  state.Log.WriteLine("--- cache: cleared, " + CacheSizeText(c->FileSize()) + " now");
  ReportCacheNotices(state);
}

namespace {
// The title is changed after the window exists and needs the redraw to show. The two commands
// enabled are ones the offline window offers; those that need the server are turned away by
// NeedsServerOffline.
void ShowOfflineGroups(TNewsState& state) {
  OpenNewsGroupsWindow(state);
  if (state.NewsGroupsWindow) {
    state.NewsGroupsWindow->Title = OfflineTitle;
    state.NewsGroupsWindow->DrawView();
  }
  ui::TView::EnableCommands({config::cmArticleList, config::cmScanGroups});
}
}  // namespace

// The user asked for this, so each reason for not opening gets a box, whereas
// ReadOfflineWithoutServer gives up silently.
void OpenOfflineGroups(TNewsState& state) {
  if (state.Session.Connected) {
    OpenNewsGroupsWindow(state);
    return;
  }
  if (!HeaderCache(state)) {
    ui::MessageBox("No header cache is kept: nothing can be read offline.", ui::mfError | ui::mfOKButton);
    return;
  }
  if (!state.Stored.Groups || state.Stored.Groups->Count() == 0) {
    ui::MessageBox("No groups are subscribed.", ui::mfError | ui::mfOKButton);
    return;
  }
  ShowOfflineGroups(state);
}

// A group the cache knows by name but has no covered numbers for does not count, as its list would
// be empty. The lookup includes the server, so a group of the same name cached from another server
// does not count either.
bool CacheHoldsSubscribedGroup(const TNewsState& state) {
  cache::THeaderCache* c = HeaderCache(state);
  if (!c || !c->Enabled() || !state.Stored.Groups) return false;
  const std::string server = CacheServerName(state);
  for (int i = 0; i < state.Stored.Groups->Count(); ++i) {
    const std::optional<cache::TGroupInfo> info = c->FindGroup(server, state.Stored.Groups->Group(i)->Name);
    if (info && !info->Covered.Empty()) return true;
  }
  return false;
}

void ReadOfflineWithoutServer(TNewsState& state) {
  // Already reading offline, the user has heard it.
  if (state.Session.Connected || state.NewsGroupsWindow || !CacheHoldsSubscribedGroup(state)) return;
  state.Log.WriteLine(UnreachableOfflineText);
  ShowOfflineGroups(state);
}

// True means the command has been dealt with and the caller should stop. Without the offline
// window the answer is false and no box appears, even when there is no connection.
bool NeedsServerOffline(const TNewsState& state, uint16_t command) {
  static const ui::TCommandSet serverCommands{config::cmListAll, config::cmCatchUp, config::cmPost,
                                              config::cmCancelArticle, config::cmSupersede};
  if (state.Session.Connected || !state.NewsGroupsWindow || !serverCommands.Has(command)) return false;
  ui::MessageBox(NeedsServerText, ui::mfError | ui::mfOKButton);
  return true;
}

// Gives text such as "1-100,205-210". ExactReadMarks compares it with the text stored beside the
// exact marks, so a change of format or order here would make stored marks fail the comparison and
// fall back to the store's ranges.
std::string RangesText(const std::array<config::TReadRange, config::ReadRangeCount>& ranges) {
  std::string text;
  for (const config::TReadRange& r : ranges) {
    if (r.First == config::EmptyRange.First) continue;
    if (!text.empty()) text += ',';
    text += std::to_string(r.First) + '-' + std::to_string(r.Last);
  }
  return text;
}

cache::TNumberSet ExactReadMarks(const std::optional<cache::TReadState>& state,
                                 const config::TGroupRec& group) {
  // The exact marks count only while the store still holds the ranges they
  // were written with; any other change to the store (an edit, a restored
  // copy, a catch-up, Unread All) wins.
  if (state && state->StoreRanges == RangesText(group.Ranges)) return state->Read;
  return FromRanges(group.Ranges);
}

// Read starts from the store's ranges, so IsRead works without a cache too. Enabled is asked again
// after FindGroup because the cache may stop during a call. A group that can be neither found nor
// opened sets Cache to null, which makes this object inactive for good.
TGroupCache::TGroupCache(cache::THeaderCache* c, std::string_view server, const config::TGroupRec& group)
    : Cache(c && c->Enabled() ? c : nullptr), Read(FromRanges(group.Ranges)) {
  if (!Cache) return;
  // A group already there is made the most recently used later, in a
  // write the opening makes anyway when it can.
  std::optional<cache::TGroupInfo> info = Cache->FindGroup(server, group.Name);
  if (!info && Cache->Enabled()) {
    info = Cache->OpenGroup(server, group.Name);
    Touched = true;
  }
  if (!info) {
    Cache = nullptr;
    return;
  }
  Id = info->Id;
  CoveredSet = info->Covered;
  LastLow = info->Low;
  LastHigh = info->High;
  Read = ExactReadMarks(Cache->ReadState(Id), group);
}

TGroupCache::~TGroupCache() {
  Writer.reset();
  // Covers an opening that wrote nothing, such as one served wholly from the cache. A new group or
  // a writer has set Touched already, so the mark is not made twice.
  if (!Touched && Active()) Cache->TouchLater(Id);
}

// Call it only while Active(), since Cache is used without a test. The writer is made on first
// need, so an opening that brings no new lines starts no write.
cache::THeaderCache::TWriter& TGroupCache::Writing() {
  if (!Writer) {
    Writer = Cache->Write(Id);
    Writer->MarkUsed();
    Touched = true;
  }
  return *Writer;
}

bool TGroupCache::Active() const { return Cache && Cache->Enabled(); }

void TGroupCache::Begin(int32_t low, int32_t high, const std::function<void(const std::string&)>& log) {
  if (!Active()) return;
  Low = low;
  High = high;
  ToConfirm.reset();
  std::string why;
  // With 100-500 at the last opening, 100-300 now means renumbered because the last number fell,
  // and 50-600 because the first did. LastLow is 0 while no numbers are recorded, and low above
  // high is how a server may report an empty group, so neither counts as a first number that went
  // back.
  if (LastHigh > high || (LastLow > 0 && low < LastLow && low <= high))
    why = "the server's numbers went back from " + std::to_string(LastLow) + "-" + std::to_string(LastHigh) +
          " to " + std::to_string(low) + "-" + std::to_string(high);
  if (why.empty()) {
    if (std::optional<std::pair<int32_t, std::string>> newest = Cache->NewestRow(Id)) {
      if (newest->first > high)
        why = "article " + std::to_string(newest->first) + " lies above the server's last number";
      else if (newest->first >= low)
        // Asked of the server by the one who lists: with the overview of
        // the new articles when it can, so that it costs no request.
        ToConfirm = std::move(newest);
    }
  }
  if (!why.empty()) DropData(why, log);
  // Unchanged numbers, as the opening found them, need nothing written.
  if (!why.empty() || low != LastLow || high != LastHigh ||
      (!CoveredSet.Empty() && CoveredSet.Items().front().first < low))
    Cache->SetServerRange(Id, low, high);
  // The guard keeps a low of 0 or 1 from giving a range that ends before it starts.
  if (low > 1) CoveredSet.Remove(1, low - 1);
  if (!Active()) CoveredSet.Clear();
}

std::optional<int32_t> TGroupCache::Unconfirmed() const {
  if (!Active() || !ToConfirm) return std::nullopt;
  return ToConfirm->first;
}

bool TGroupCache::Confirm(std::optional<std::string_view> serverId,
                          const std::function<void(const std::string&)>& log) {
  if (!Active() || !ToConfirm) return false;
  const std::pair<int32_t, std::string> newest = std::move(*ToConfirm);
  // Cleared before the answer is judged, so the question is settled once whatever the answer. A
  // server that cannot tell leaves the cached rows in use.
  ToConfirm.reset();
  if (!serverId || *serverId == newest.second) return false;
  // Rows kept meanwhile came with rows of the old numbering: none stays.
  Writer.reset();
  // The mark of recent use went with the writer, so the next writer or the destructor has to make
  // it again.
  Touched = false;
  DropData("article " + std::to_string(newest.first) + " is another article now", log);
  Cache->SetServerRange(Id, Low, High);
  return true;
}

void TGroupCache::DropData(const std::string& why, const std::function<void(const std::string&)>& log) {
  log("--- cache: " + why + ": the group was renumbered, its cache is fetched anew");
  Cache->DropGroupData(Id);
  // With nothing covered, Split sends every later request to the server.
  CoveredSet.Clear();
}

// With 1-100 and 151-200 covered, a request for 50-180 gives 50-100 from the cache, 101-150 from
// the server and 151-180 from the cache. `next` has 64 bits so that the step past the largest
// article number does not overflow.
std::vector<TGroupCache::TPiece> TGroupCache::Split(int32_t first, int32_t last) const {
  std::vector<TPiece> pieces;
  if (!Active() || CoveredSet.Empty()) {
    pieces.push_back({first, last, false});
    return pieces;
  }
  int64_t next = first;
  for (const auto& [gapFirst, gapLast] : CoveredSet.Missing(first, last)) {
    if (gapFirst > next) pieces.push_back({static_cast<int32_t>(next), gapFirst - 1, true});
    pieces.push_back({gapFirst, gapLast, false});
    next = int64_t{gapLast} + 1;
  }
  if (next <= last) pieces.push_back({static_cast<int32_t>(next), last, true});
  return pieces;
}

void TGroupCache::ForEachLine(int32_t first, int32_t last,
                              const std::function<void(const TOverviewLine&)>& each) {
  if (!Active()) return;
  Cache->ForEachRow(Id, first, last, [&](const cache::TRowView& row) {
    // The rows were overview lines when they came; the number is written
    // as the server writes it.
    char number[16];
    // The 16 characters hold any 32-bit number, sign included. to_chars writes no terminator, so
    // the length comes from `end`; NumberText points into this local buffer and must be copied by
    // whoever keeps it.
    const char* end = std::to_chars(number, number + sizeof number, row.Number).ptr;
    TOverviewLine line;
    line.Number = row.Number;
    line.NumberText = std::string_view(number, static_cast<size_t>(end - number));
    line.Subject = row.Subject;
    line.From = row.From;
    line.Date = row.Date;
    line.MessageId = row.MessageId;
    line.References = row.References;
    line.Bytes = row.Bytes;
    line.Lines = row.Lines;
    line.Extra = row.Extra;
    each(line);
  });
}

void TGroupCache::ExpectLines() {
  if (Active()) Writing();
}

void TGroupCache::Keep(const TOverviewLine& line) {
  if (!Active()) return;
  Writing().Add({line.Number, line.Subject, line.From, line.Date, line.MessageId, line.References, line.Bytes,
                 line.Lines, line.Extra});
}

// Call it only once a range was answered in full. Numbers that brought no line count as covered as
// well, so missing articles are not asked for again at the next opening.
void TGroupCache::Covered(int32_t first, int32_t last) {
  if (!Active()) return;
  Writing().Cover(first, last);
  CoveredSet.Add(first, last);
}

// Rows reach a commit only through here: the destructor drops a writer that is still open. If the
// cache has stopped meanwhile, the writer is committed at once instead of being handed over.
void TGroupCache::Finish() {
  if (!Writer) return;
  // The new rows of a reopening are committed once the list is up; a
  // first fill's now, or its pages would stay in memory beside the list.
  if (Active() && Writer->AddedBytes() <= CommitLaterBytes)
    Cache->CommitLater(std::move(Writer));
  else
    Writer->Commit();
  Writer.reset();
}

bool TGroupCache::IsRead(int32_t n) const { return Read.Has(n); }

// Starts at the highest covered run and moves down. With runs 1-100, 151-200 and 205-300, where
// 201-204 are read and 120 is not, the span is 151-300.
std::optional<std::pair<int32_t, int32_t>> TGroupCache::CachedSpan() const {
  if (!Active() || CoveredSet.Empty()) return std::nullopt;
  const auto& runs = CoveredSet.Items();
  size_t first = runs.size() - 1;
  // Down across gaps that hold only read numbers: a gap with an unread
  // number the cache never had would count read at the merge.
  while (first > 0 && Read.Missing(runs[first - 1].second + 1, runs[first].first - 1).empty()) --first;
  return std::make_pair(runs[first].first, runs.back().second);
}

// For a list of 100-110 with 103 and 107 unread, the marks inside become 100-102, 104-106 and
// 108-110. An empty span changes nothing.
cache::TNumberSet MergedReadMarks(const cache::TNumberSet& before, int32_t first, int32_t last,
                                  std::vector<int32_t> unread) {
  cache::TNumberSet marks = before;
  if (first > last) return marks;
  marks.Remove(first, last);
  // A list closed in number order hands them over sorted.
  if (!std::is_sorted(unread.begin(), unread.end())) std::sort(unread.begin(), unread.end());
  int64_t next = first;
  for (int32_t n : unread) {
    // Passes over numbers outside the span and repeats, since `next` already lies beyond a number
    // handled before.
    if (n < next || n > last) continue;
    if (n > next) marks.Add(static_cast<int32_t>(next), n - 1);
    next = int64_t{n} + 1;
  }
  if (next <= last) marks.Add(static_cast<int32_t>(next), last);
  return marks;
}

}  // namespace news
