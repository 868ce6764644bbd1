#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cache/NumberSet.h"

struct sqlite3;
struct sqlite3_stmt;

// What a reader keeps of the news between sessions, in one SQLite file
// beside the state files: per server and group the overview lines of the
// articles listed (raw bytes as the server sent them), the exact set of
// read numbers, and the bodies of articles read, within size bounds. The
// cache is a help, never a need: any fault with the file (damaged, locked,
// from a newer version, the disk full) ends in a notice and a program that
// goes on, with a fresh file or without a cache.
namespace cache {

inline constexpr const char* CacheFileName = "RAVLOK.DB";
// PRAGMA user_version of the file this program writes. A file of format 2
// (a row per article) keeps its read marks and bodies and fetches its rows
// anew; one of another format is set aside (format 1 kept each overview
// field apart).
inline constexpr int CacheFormat = 3;

// One cached overview line; the views are valid during the callback only.
struct TRowView {
  int32_t Number = 0;
  std::string_view Subject;
  std::string_view From;
  std::string_view Date;
  std::string_view MessageId;
  std::string_view References;
  std::string_view Bytes;
  std::string_view Lines;
  // Xref and any other field past the counts, TAB between two.
  std::string_view Extra;
};

// What the cache knows of one group of one server.
struct TGroupInfo {
  int64_t Id = 0;
  // The server's numbers when the group was last opened.
  int32_t Low = 0;
  int32_t High = 0;
  // The numbers whose overview the server was asked for and answered:
  // every article of these the server had is a row.
  TNumberSet Covered;
};

// The exact read marks of a group, with the 20 ranges of the group store
// they were last written as: when the store holds other ranges now, it was
// changed without the cache (edited, restored, a command that sets ranges)
// and the store wins.
struct TReadState {
  TNumberSet Read;
  std::string StoreRanges;
};

struct TCacheOptions {
  std::string Path = CacheFileName;
  // Bounds of the whole file and of the kept bodies, in bytes.
  int64_t SizeBound = int64_t{500} << 20;
  int64_t BodiesBound = int64_t{100} << 20;
  // For tests: the most pages the file may grow to (0: no limit), to make
  // a full disk.
  int64_t MaxPages = 0;
};

class THeaderCache {
 public:
  // Opens the file or makes it. One that cannot be used is renamed aside
  // (with the date and time) and made anew; when even that fails the cache
  // is off. Never throws for a fault of the file.
  explicit THeaderCache(TCacheOptions Options);
  ~THeaderCache();
  THeaderCache(const THeaderCache&) = delete;
  THeaderCache& operator=(const THeaderCache&) = delete;

  // False once caching stopped (full disk, no usable file): every call then
  // does nothing and finds nothing.
  bool Enabled() const { return Db != nullptr && !Stopped; }
  // Messages for the user (a file set aside, the disk full), each once.
  std::vector<std::string> TakeNotices();
  // Lines for the connection log.
  std::vector<std::string> TakeLog();
  // The name the last file set aside got; empty when none was.
  const std::string& SetAsidePath() const { return SetAside; }

  // The group's entry, made when absent; nothing while disabled. Opening a
  // group this way makes it the most recently used.
  std::optional<TGroupInfo> OpenGroup(std::string_view Server, std::string_view Group);
  // The entry if there is one, without making or touching it.
  std::optional<TGroupInfo> FindGroup(std::string_view Server, std::string_view Group);
  // Makes the group the most recently used (as OpenGroup does); Later,
  // with the next Settle.
  void Touch(int64_t Id);
  void TouchLater(int64_t Id);
  // Forgets the group's rows, bodies and covered numbers (not its read
  // marks).
  void DropGroupData(int64_t Id);
  // Forgets rows and bodies below Low and takes Low..High as the server's.
  void SetServerRange(int64_t Id, int32_t Low, int32_t High);
  // The highest number that has a row, and its Message-ID.
  std::optional<std::pair<int32_t, std::string>> NewestRow(int64_t Id);
  // The rows of First..Last in number order.
  void ForEachRow(int64_t Id, int32_t First, int32_t Last, const std::function<void(const TRowView&)>& Each);
  int64_t RowCount(int64_t Id);
  // Forgets the rows of First..Last (the numbers stay covered).
  void RemoveRows(int64_t Id, int32_t First, int32_t Last);

  // The statements that change a group's blocks of rows (see the schema),
  // for the one thread that uses them.
  struct TBlockStatements {
    sqlite3_stmt* Overlapping = nullptr;
    sqlite3_stmt* Delete = nullptr;
    sqlite3_stmt* Insert = nullptr;
    // The most bytes of rows one block takes: within a page.
    size_t BlockBytes = 0;
  };

  // Rows written in one transaction, with the numbers they cover; nothing
  // of it counts until Commit (a kill before leaves the file as it was).
  // Made before the rows are on their way, it gets ready while they are.
  class TWriter {
   public:
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;
    void Add(const TRowView& Row);
    // First..Last were asked for and answered in full.
    void Cover(int32_t First, int32_t Last);
    // Puts it all in the file and keeps the file within its bound; false
    // when the cache stopped on the way.
    bool Commit();
    // The commit makes the group the most recently used too, with no
    // write of its own.
    void MarkUsed() { Used = true; }
    // The bytes of the rows added.
    size_t AddedBytes() const { return Bytes; }

   private:
    friend class THeaderCache;
    TWriter(THeaderCache& Cache, int64_t Id);
    // The writing thread: it begins the transaction, then puts the rows in
    // as they come.
    void WriteRows();
    // Begins the transaction and prepares the statements; false (with
    // WorkerRc set) when the file refuses.
    bool BeginWriting();
    // Puts the rows gathered in Block into the file as one block.
    void FlushBlock();
    // No more rows come: the thread ends once it has put them in.
    void Close();
    // Ends the writing thread once it has taken every row; without a
    // thread, the rows are written now when Write says so.
    void StopWorker(bool Write);
    void FinalizeStatements();
    // The file is closed under it: nothing more is written.
    void Abandon();
    void QueueBatch(bool EndsPiece);
    THeaderCache& Cache;
    int64_t Id;
    bool Open = false;
    // The numbers covered by this writer's rows, joined to the file's at
    // Commit.
    TNumberSet Covered;
    // Rows as they are stored, not yet handed to the writing thread.
    std::string Batch;
    // The writing thread's until it ends: its statements and the block it
    // fills.
    TBlockStatements Statements;
    sqlite3_stmt* ReadCovered = nullptr;
    sqlite3_stmt* WriteCovered = nullptr;
    std::string Block;
    int32_t BlockFirst = 0;
    int32_t BlockLast = 0;
    int32_t BlockCount = 0;
    // The highest number in a stored block: a block above it is appended
    // as it is, with nothing to merge.
    int64_t StoredLast = 0;
    std::thread Worker;
    std::mutex Mutex;
    std::condition_variable Ready;
    // A batch, and whether the rows of a piece the server answered in
    // full end with it: a block never holds rows of two pieces, so the
    // rows of a piece given up part way lie in blocks of their own.
    std::deque<std::pair<std::string, bool>> Queue;
    // Batches the thread is done with, for the next ones.
    std::vector<std::string> Spent;
    // The thread waits for a batch (and must be woken for one).
    bool WorkerWaits = false;
    bool Closing = false;
    // The transaction was begun (by the writing thread).
    bool Begun = false;
    bool Used = false;
    size_t Bytes = 0;
    std::atomic<int> WorkerRc{0};
  };
  std::unique_ptr<TWriter> Write(int64_t Id);
  // Takes a writer whose rows are all added: its thread goes on putting
  // them in, and the commit comes with Settle, at a quiet moment or first
  // thing in the next call that uses the file. A kill before leaves the
  // file as it was.
  void CommitLater(std::unique_ptr<TWriter> Writer);
  // Commits what CommitLater and TouchLater left; true when there was
  // something.
  bool Settle();

  std::optional<TReadState> ReadState(int64_t Id);
  void SetReadState(int64_t Id, const TNumberSet& Read, std::string_view StoreRanges);

  // A read article's whole text, kept within the bodies' bound (the oldest
  // kept go first).
  void PutBody(int64_t Id, int32_t Number, std::string_view MessageId, std::string_view Text);
  std::optional<std::string> Body(int64_t Id, int32_t Number);
  // The server has no article Number any more (cancelled, or expired out
  // of order): its row and body go, the number stays covered, so no list
  // shows it and no request asks for it again.
  void DropArticle(int64_t Id, int32_t Number);
  int64_t BodiesSize();

  // The size of the file with its log, in bytes.
  int64_t FileSize() const;
  // The bytes of the file in use (the bound counts these).
  int64_t DataSize() { return UsedBytes(); }
  // Copies what the log holds into the file (at a quiet moment: it waits
  // for the disk).
  void Checkpoint();
  // Gives back the pages and statements SQLite keeps in memory, once a
  // list is read: the next opening reads them from the file anyway.
  void ReleaseMemory();
  // Forgets every row and body (read marks stay) and gives the space back.
  void Clear();

 private:
  bool OpenFile();
  bool SetUp();
  void SetAsideAndRebuild(const std::string& Why);
  void Close();
  // Looks at a result: a full disk stops caching, a damaged file is set
  // aside and made anew; true when rc is a success.
  bool Check(int Rc, const char* What);
  sqlite3_stmt* Prepare(const char* Sql);
  bool Exec(const char* Sql);
  void TrimToBound(int64_t KeepId);
  bool MainBlockStatements(TBlockStatements& Out);
  // Every block of rows reads whole, in rising numbers that match its key.
  bool BlocksRead();
  void TrimBodies();
  int64_t UsedBytes();

  TCacheOptions Options;
  sqlite3* Db = nullptr;
  bool Stopped = false;
  bool InCheck = false;
  // Moves on each time the file is closed: its statements are gone.
  uint64_t Generation = 0;
  std::string SetAside;
  std::vector<std::string> Notices;
  std::vector<std::string> Log;
  std::vector<std::pair<const char*, sqlite3_stmt*>> Statements;
  // Set from the file's page size when it opens.
  size_t BlockBytes = 0;
  // The writer open now, if any, and the one whose commit waits for
  // Settle.
  TWriter* Writing = nullptr;
  std::unique_ptr<TWriter> Pending;
  std::optional<int64_t> PendingTouch;
};

}  // namespace cache
