#include "cache/HeaderCache.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace cache {

namespace {

// Marks the file as this program's: another program's SQLite file at the
// same name is set aside rather than written into.
constexpr int ApplicationId = 0x52564c4b;  // "RVLK"

constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS grp(
  id INTEGER PRIMARY KEY,
  server TEXT NOT NULL,
  name TEXT NOT NULL,
  low INTEGER NOT NULL DEFAULT 0,
  high INTEGER NOT NULL DEFAULT 0,
  covered TEXT NOT NULL DEFAULT '',
  used INTEGER NOT NULL DEFAULT 0,
  read_set TEXT,
  read_store TEXT,
  UNIQUE(server, name));
-- A group's rows in blocks of consecutive articles, each block within a
-- page: a list is tens of thousands of rows, and a row of its own for each
-- cost more in looking up than in reading. key: the group's id times 2^32
-- plus the last number in the block, so that a group's blocks lie
-- together in number order in the table's own b-tree; first: the first
-- number in it. The blocks of a group never overlap. rows: each row as its
-- number, then Subject, From, Date, Message-ID, References, bytes, lines
-- and what follows them, each as its length and its bytes as the overview
-- line had them (lengths and numbers as LEB128 varints).
CREATE TABLE IF NOT EXISTS over(
  key INTEGER PRIMARY KEY,
  first INTEGER NOT NULL,
  count INTEGER NOT NULL,
  rows BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS body(
  id INTEGER PRIMARY KEY,
  grp INTEGER NOT NULL,
  number INTEGER NOT NULL,
  message_id BLOB,
  text BLOB NOT NULL,
  UNIQUE(grp, number));
)";

std::string_view ColumnView(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  const int n = sqlite3_column_bytes(s, i);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

void BindView(sqlite3_stmt* s, int i, std::string_view v) {
  sqlite3_bind_blob(s, i, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_STATIC);
}

int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

std::string DateSuffix() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

// Resets the statement when it leaves scope, so a cached one is never
// left holding a read lock. A fault met meanwhile may have set the file
// aside and finalized S (the cache's generation moved on): then S is not
// touched again.
struct TStep {
  sqlite3_stmt* S;
  const uint64_t& Generation;
  uint64_t Taken;
  TStep(sqlite3_stmt* s, const uint64_t& generation) : S(s), Generation(generation), Taken(generation) {}
  ~TStep() { Release(); }
  TStep(const TStep&) = delete;
  TStep& operator=(const TStep&) = delete;
  void Release() {
    if (S && Generation == Taken) {
      sqlite3_reset(S);
      sqlite3_clear_bindings(S);
    }
    S = nullptr;
  }
};

constexpr int64_t NumberMask = 4294967295;
// A block is closed before it grows past its page less this, so that it
// stays within the page (a longer row has a block of its own).
constexpr size_t PageMargin = 300;
constexpr int32_t BlockRows = 128;
// A new file's pages: a list is read whole, and a larger page is fewer
// reads for it.
constexpr int NewFilePageSize = 16384;

char* PutVarint(char* out, uint32_t v) {
  while (v >= 0x80) {
    *out++ = static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  *out++ = static_cast<char>(v);
  return out;
}

bool TakeVarint(std::string_view& in, uint32_t& v) {
  v = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (in.empty()) return false;
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    v |= static_cast<uint32_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Appends the row: room is made once, for a dozen short fields.
void PutRow(std::string& out, const TRowView& row) {
  const std::string_view fields[] = {row.Subject,    row.From,  row.Date,  row.MessageId,
                                     row.References, row.Bytes, row.Lines, row.Extra};
  size_t size = 5;
  for (std::string_view field : fields) size += 5 + field.size();
  const size_t at = out.size();
  out.resize(at + size);
  char* p = PutVarint(out.data() + at, static_cast<uint32_t>(row.Number));
  for (std::string_view field : fields) {
    p = PutVarint(p, static_cast<uint32_t>(field.size()));
    if (!field.empty()) std::memcpy(p, field.data(), field.size());
    p += field.size();
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

// The next row of a block; false for bytes that are none (a damaged block).
bool TakeRow(std::string_view& in, TRowView& row) {
  uint32_t number = 0;
  if (!TakeVarint(in, number) || number == 0 || number > NumberMask / 2) return false;
  row.Number = static_cast<int32_t>(number);
  for (std::string_view* field : {&row.Subject, &row.From, &row.Date, &row.MessageId, &row.References,
                                  &row.Bytes, &row.Lines, &row.Extra}) {
    uint32_t length = 0;
    if (!TakeVarint(in, length) || length > in.size()) return false;
    *field = in.substr(0, length);
    in.remove_prefix(length);
  }
  return true;
}

// A block being made: its rows and their first and last numbers.
struct TBlock {
  std::string Rows;
  int32_t First = 0;
  int32_t Last = 0;
  int32_t Count = 0;
  void Add(std::string_view row, int32_t number) {
    if (Count == 0) First = number;
    Last = number;
    ++Count;
    Rows += row;
  }
};

int InsertBlock(sqlite3_stmt* insert, int64_t id, const TBlock& block) {
  sqlite3_bind_int64(insert, 1, id);
  sqlite3_bind_int64(insert, 2, block.Last);
  sqlite3_bind_int64(insert, 3, block.First);
  sqlite3_bind_int64(insert, 4, block.Count);
  sqlite3_bind_blob(insert, 5, block.Rows.data(), static_cast<int>(block.Rows.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(insert);
  sqlite3_reset(insert);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Appends Rows to the blocks Out, a new block whenever one is full.
void PutInBlocks(std::vector<TBlock>& out, const std::vector<std::pair<int32_t, std::string_view>>& rows,
                 size_t blockBytes) {
  for (const auto& [number, bytes] : rows) {
    if (out.empty() || out.back().Rows.size() + bytes.size() > blockBytes || out.back().Count >= BlockRows)
      out.emplace_back();
    out.back().Add(bytes, number);
  }
}

// Changes the rows of First..Last in the group's blocks: with Incoming
// (rows in rising numbers within First..Last) they join the rows kept
// there, replacing those of the same numbers; without it the rows of
// First..Last go. The blocks touched are written anew, so that blocks
// never overlap and each holds rising numbers.
int ChangeBlocks(const THeaderCache::TBlockStatements& st, int64_t id, int32_t first, int32_t last,
                 const TBlock* incoming) {
  std::vector<int64_t> touched;
  // The rows the touched blocks keep, in number order, with their bytes.
  std::vector<std::string> kept;
  std::vector<std::pair<int32_t, std::string_view>> rows;
  sqlite3_stmt* s = st.Overlapping;
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, 2, first);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    // The blocks come in number order and apart: none after this one
    // reaches back into First..Last.
    if (sqlite3_column_int64(s, 1) > last) break;
    touched.push_back(sqlite3_column_int64(s, 0));
    kept.emplace_back(ColumnView(s, 2));
  }
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  if (touched.empty() && incoming) return InsertBlock(st.Insert, id, *incoming);
  for (const std::string& block : kept) {
    std::string_view in = block;
    while (!in.empty()) {
      const std::string_view start = in;
      TRowView row;
      if (!TakeRow(in, row)) return SQLITE_CORRUPT;
      if (incoming || row.Number < first || row.Number > last)
        rows.emplace_back(row.Number, start.substr(0, start.size() - in.size()));
    }
  }
  if (incoming) {
    std::string_view in = incoming->Rows;
    while (!in.empty()) {
      const std::string_view start = in;
      TRowView row;
      if (!TakeRow(in, row)) return SQLITE_CORRUPT;
      rows.emplace_back(row.Number, start.substr(0, start.size() - in.size()));
    }
    // The kept rows stand before the incoming ones: of two with one
    // number, the incoming one is taken.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int32_t, std::string_view>> unique;
    for (size_t i = 0; i < rows.size(); ++i)
      if (i + 1 == rows.size() || rows[i + 1].first != rows[i].first) unique.push_back(rows[i]);
    rows.swap(unique);
  }
  std::vector<TBlock> blocks;
  PutInBlocks(blocks, rows, st.BlockBytes);
  for (int64_t key : touched) {
    sqlite3_bind_int64(st.Delete, 1, key);
    rc = sqlite3_step(st.Delete);
    sqlite3_reset(st.Delete);
    if (rc != SQLITE_DONE) return rc;
  }
  for (const TBlock& block : blocks)
    if ((rc = InsertBlock(st.Insert, id, block)) != SQLITE_OK) return rc;
  return SQLITE_OK;
}

constexpr const char* OverlappingSql =
    "SELECT key, first, rows FROM over WHERE key BETWEEN (?1 << 32) + ?2 AND (?1 << 32) + 4294967295 "
    "ORDER BY key";
constexpr const char* DeleteBlockSql = "DELETE FROM over WHERE key=?1";
constexpr const char* InsertBlockSql =
    "INSERT OR REPLACE INTO over(key, first, count, rows) VALUES((?1 << 32) + ?2, ?3, ?4, ?5)";

}  // namespace

THeaderCache::THeaderCache(TCacheOptions options) : Options(std::move(options)) {
  if (!OpenFile()) SetAsideAndRebuild("it could not be opened");
}

THeaderCache::~THeaderCache() {
  Settle();
  Close();
}

void THeaderCache::Close() {
  // A writer still at work gives the file up first: its thread uses the
  // connection.
  if (Writing) Writing->Abandon();
  Writing = nullptr;
  Pending.reset();
  PendingTouch.reset();
  ++Generation;
  for (auto& [sql, stmt] : Statements) sqlite3_finalize(stmt);
  Statements.clear();
  if (Db) sqlite3_close_v2(Db);
  Db = nullptr;
}

std::vector<std::string> THeaderCache::TakeNotices() { return std::exchange(Notices, {}); }
std::vector<std::string> THeaderCache::TakeLog() { return std::exchange(Log, {}); }

bool THeaderCache::OpenFile() {
  Close();
  if (sqlite3_open_v2(Options.Path.c_str(), &Db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    Log.push_back(std::string("cache: ") + (Db ? sqlite3_errmsg(Db) : "no memory"));
    Close();
    return false;
  }
  // No lookaside slots: they would stay allocated beside the list for the
  // whole run, for statements that are few and prepared once.
  sqlite3_db_config(Db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
  // Another program holding the file gets a moment, not the whole start.
  sqlite3_busy_timeout(Db, 300);
  if (!SetUp()) {
    Log.push_back(std::string("cache: ") + sqlite3_errmsg(Db));
    Close();
    return false;
  }
  return true;
}

bool THeaderCache::SetUp() {
  auto intPragma = [this](const char* sql, int64_t& value) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
    const int rc = sqlite3_step(s);
    value = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  int64_t version = 0, appId = 0, pages = 0;
  // Reading the header is the first touch: a file that is not a database
  // (or is locked) fails here.
  if (!intPragma("PRAGMA user_version", version) || !intPragma("PRAGMA application_id", appId) ||
      !intPragma("PRAGMA page_count", pages))
    return false;
  if (version > CacheFormat) {
    Log.push_back("cache: the file is from a newer version (format " + std::to_string(version) + ")");
    return false;
  }
  int64_t tables = 0;
  if (!intPragma("SELECT COUNT(*) FROM sqlite_master", tables)) return false;
  // A file with no tables yet is one this program began to make (a kill
  // can come between the journal mode and the tables).
  const bool rowPerArticle = tables > 0 && version == 2;
  if (tables > 0 && version < CacheFormat && !rowPerArticle) {
    Log.push_back("cache: the file is from an older version (format " + std::to_string(version) + ")");
    return false;
  }
  if (tables > 0 && appId != ApplicationId) {
    Log.push_back("cache: the file belongs to another program");
    return false;
  }
  if (pages == 0 && sqlite3_exec(Db,
                                 ("PRAGMA page_size=" + std::to_string(NewFilePageSize) +
                                  "; PRAGMA auto_vacuum=INCREMENTAL")
                                     .c_str(),
                                 nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  // WAL: a kill at any moment leaves the last committed state; NORMAL
  // syncs at checkpoints only, which a cache can afford.
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(Db, "PRAGMA journal_mode=WAL", -1, &s, nullptr) != SQLITE_OK) return false;
  const int rc = sqlite3_step(s);
  const std::string mode = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
  sqlite3_finalize(s);
  if (mode != "wal") return false;
  if (sqlite3_exec(Db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  // A list is read once per opening, in order: a small page cache keeps
  // the reader's memory where it is without the cache.
  sqlite3_exec(Db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
  // Copying the log into the file waits for the disk: that is done when a
  // list closes (Checkpoint), not in the middle of an opening.
  sqlite3_exec(Db, "PRAGMA wal_autocheckpoint=16384", nullptr, nullptr, nullptr);
  if (pages > 0) {
    // Damage inside the file shows here rather than half way through a list.
    // The file alone: checking every schema would open the temporary one,
    // whose page cache (some 90 KB) then stays for the whole run.
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(Db, "PRAGMA main.quick_check", -1, &q, nullptr) != SQLITE_OK) return false;
    const int qr = sqlite3_step(q);
    const std::string verdict =
        qr == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "";
    sqlite3_finalize(q);
    if (verdict != "ok") {
      Log.push_back("cache: the file is damaged (" + verdict.substr(0, 200) + ")");
      return false;
    }
    // SQLite checks its pages, not what a block holds.
    if (tables > 0 && !rowPerArticle && !BlocksRead()) {
      Log.push_back("cache: the file is damaged (a block of rows does not read)");
      return false;
    }
  }
  // The tables and the marks in one transaction: a kill while the file is
  // made leaves an empty file, never one without its marks.
  // A file that kept a row per article keeps its groups, read marks and
  // bodies; its rows are fetched anew.
  const std::string make =
      std::string("BEGIN IMMEDIATE;") +
      (rowPerArticle ? "DROP TABLE over; UPDATE grp SET covered='', low=0, high=0;" : "") + Schema +
      "PRAGMA user_version=" + std::to_string(CacheFormat) +
      "; PRAGMA application_id=" + std::to_string(ApplicationId) + "; COMMIT;";
  if (sqlite3_exec(Db, make.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  int64_t pageSize = 0;
  if (!intPragma("PRAGMA page_size", pageSize)) return false;
  BlockBytes = static_cast<size_t>(std::max<int64_t>(pageSize, 2 * PageMargin)) - PageMargin;
  if (rowPerArticle) {
    Log.push_back("cache: the file kept a row per article; its rows are fetched anew");
    sqlite3_exec(Db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
  }
  if (Options.MaxPages > 0) {
    const std::string limit = "PRAGMA max_page_count=" + std::to_string(Options.MaxPages);
    sqlite3_exec(Db, limit.c_str(), nullptr, nullptr, nullptr);
  }
  return true;
}

void THeaderCache::SetAsideAndRebuild(const std::string& why) {
  Close();
  const std::string aside = Options.Path + "." + DateSuffix();
  bool moved = true;
  for (const char* part : {"", "-wal", "-shm"}) {
    const std::string from = Options.Path + part;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) continue;
    if (std::rename(from.c_str(), (aside + part).c_str()) != 0) moved = false;
  }
  if (!moved || !OpenFile()) {
    Close();
    Stopped = true;
    Notices.push_back("The cache file " + Options.Path + " cannot be used (" + why +
                      "); articles are not cached this session.");
    return;
  }
  SetAside = aside;
  Notices.push_back("The cache file " + Options.Path + " was set aside as " + aside + " (" + why +
                    ") and a new one made.");
}

bool THeaderCache::Check(int rc, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  if (InCheck || !Db) return false;
  InCheck = true;
  const int primary = rc & 0xff;
  Log.push_back(std::string("cache: ") + what + ": " + sqlite3_errstr(rc));
  if (primary == SQLITE_FULL) {
    sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    Stopped = true;
    Notices.push_back("The disk is full: articles are no longer cached; reading goes on without the cache.");
  } else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
    SetAsideAndRebuild("it was damaged");
  } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR ||
             primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) {
    // Another program took the file, or the system refuses it: go on
    // without a cache rather than fight over it.
    sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    Stopped = true;
    Notices.push_back(std::string("The cache file cannot be written (") + sqlite3_errstr(rc) +
                      "); articles are no longer cached.");
  }
  InCheck = false;
  return false;
}

sqlite3_stmt* THeaderCache::Prepare(const char* sql) {
  Settle();
  if (!Enabled()) return nullptr;
  for (auto& [text, stmt] : Statements)
    if (text == sql) return stmt;
  sqlite3_stmt* stmt = nullptr;
  if (!Check(sqlite3_prepare_v3(Db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), "prepare"))
    return nullptr;
  Statements.emplace_back(sql, stmt);
  return stmt;
}

bool THeaderCache::Exec(const char* sql) {
  Settle();
  if (!Enabled()) return false;
  return Check(sqlite3_exec(Db, sql, nullptr, nullptr, nullptr), sql);
}

namespace {
std::optional<TGroupInfo> GroupFrom(sqlite3_stmt* s) {
  TGroupInfo info;
  info.Id = sqlite3_column_int64(s, 0);
  info.Low = static_cast<int32_t>(sqlite3_column_int64(s, 1));
  info.High = static_cast<int32_t>(sqlite3_column_int64(s, 2));
  // A covered list that does not read is as good as none: those numbers
  // are asked for again.
  info.Covered = TNumberSet::Decode(ColumnView(s, 3)).value_or(TNumberSet());
  return info;
}
}  // namespace

std::optional<TGroupInfo> THeaderCache::FindGroup(std::string_view server, std::string_view group) {
  sqlite3_stmt* s = Prepare("SELECT id, low, high, covered FROM grp WHERE server=?1 AND name=?2");
  if (!s) return std::nullopt;
  TStep step(s, Generation);
  BindView(s, 1, server);
  BindView(s, 2, group);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return GroupFrom(s);
  step.Release();
  Check(rc, "find group");
  return std::nullopt;
}

std::optional<TGroupInfo> THeaderCache::OpenGroup(std::string_view server, std::string_view group) {
  {
    // The group opened last and opened again is left as it is: nothing is
    // written to the file for it.
    sqlite3_stmt* s = Prepare(
        "INSERT INTO grp(server, name, used) VALUES(?1, ?2, (SELECT COALESCE(MAX(used), 0) + 1 FROM grp)) "
        "ON CONFLICT(server, name) DO UPDATE SET used=(SELECT MAX(used) + 1 FROM grp) "
        "WHERE used < (SELECT MAX(used) FROM grp)");
    if (!s) return std::nullopt;
    TStep step(s, Generation);
    BindView(s, 1, server);
    BindView(s, 2, group);
    if (!Check(sqlite3_step(s), "open group")) return std::nullopt;
  }
  return FindGroup(server, group);
}

void THeaderCache::Touch(int64_t id) {
  // The group used last stays so without a write (a list opened again).
  sqlite3_stmt* s = Prepare(
      "UPDATE grp SET used=(SELECT MAX(used) + 1 FROM grp) "
      "WHERE id=?1 AND used < (SELECT MAX(used) FROM grp)");
  if (!s) return;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  Check(sqlite3_step(s), "touch group");
}

void THeaderCache::DropGroupData(int64_t id) {
  if (!Exec("BEGIN IMMEDIATE")) return;
  for (const char* sql :
       {"DELETE FROM over WHERE key BETWEEN ?1 << 32 AND (?1 << 32) + 4294967295",
        "DELETE FROM body WHERE grp=?1", "UPDATE grp SET covered='', low=0, high=0 WHERE id=?1"}) {
    sqlite3_stmt* s = Prepare(sql);
    if (!s) return;
    TStep step(s, Generation);
    sqlite3_bind_int64(s, 1, id);
    if (!Check(sqlite3_step(s), "drop group")) return;
  }
  Exec("COMMIT");
}

void THeaderCache::SetServerRange(int64_t id, int32_t low, int32_t high) {
  std::optional<TNumberSet> covered;
  bool same = false;
  {
    sqlite3_stmt* s = Prepare("SELECT covered, low, high FROM grp WHERE id=?1");
    if (!s) return;
    TStep step(s, Generation);
    sqlite3_bind_int64(s, 1, id);
    if (sqlite3_step(s) != SQLITE_ROW) return;
    covered = TNumberSet::Decode(ColumnView(s, 0)).value_or(TNumberSet());
    same = sqlite3_column_int64(s, 1) == low && sqlite3_column_int64(s, 2) == high;
  }
  // The same numbers as at the last opening: what lay below them left
  // then, and a reopening with nothing new writes nothing.
  if (same && (covered->Empty() || covered->Items().front().first >= low)) return;
  if (low > 1) covered->Remove(1, low - 1);
  if (!Exec("BEGIN IMMEDIATE")) return;
  if (low > 1) {
    TBlockStatements st;
    if (!MainBlockStatements(st) || !Check(ChangeBlocks(st, id, 1, low - 1, nullptr), "server range")) return;
  }
  for (const char* sql : {"DELETE FROM body WHERE grp=?1 AND number<?2",
                          "UPDATE grp SET low=?2, high=?3, covered=?4 WHERE id=?1"}) {
    sqlite3_stmt* s = Prepare(sql);
    if (!s) return;
    TStep step(s, Generation);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, low);
    if (sqlite3_bind_parameter_count(s) >= 3) {
      sqlite3_bind_int64(s, 3, high);
      const std::string text = covered->Encode();
      sqlite3_bind_text(s, 4, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (!Check(sqlite3_step(s), "server range")) return;
  }
  Exec("COMMIT");
}

bool THeaderCache::BlocksRead() {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(Db, "SELECT key, first, count, rows FROM over", -1, &s, nullptr) != SQLITE_OK)
    return false;
  int rc = SQLITE_OK;
  bool sound = true;
  while (sound && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::string_view in = ColumnView(s, 3);
    TRowView row;
    int64_t count = 0, previous = 0;
    const int64_t first = sqlite3_column_int64(s, 1);
    while (sound && !in.empty()) {
      sound = TakeRow(in, row) && row.Number > previous && (count > 0 || row.Number == first);
      previous = row.Number;
      ++count;
    }
    sound = sound && count > 0 && count == sqlite3_column_int64(s, 2) &&
            previous == (sqlite3_column_int64(s, 0) & NumberMask);
  }
  sqlite3_finalize(s);
  return sound && rc == SQLITE_DONE;
}

bool THeaderCache::MainBlockStatements(TBlockStatements& out) {
  out.BlockBytes = BlockBytes;
  out.Overlapping = Prepare(OverlappingSql);
  out.Delete = Prepare(DeleteBlockSql);
  out.Insert = Prepare(InsertBlockSql);
  return out.Overlapping && out.Delete && out.Insert;
}

void THeaderCache::RemoveRows(int64_t id, int32_t first, int32_t last) {
  if (first > last || !Exec("BEGIN IMMEDIATE")) return;
  TBlockStatements st;
  if (MainBlockStatements(st) && Check(ChangeBlocks(st, id, first, last, nullptr), "remove rows"))
    Exec("COMMIT");
  if (Enabled() && !sqlite3_get_autocommit(Db)) Exec("ROLLBACK");
}

std::optional<std::pair<int32_t, std::string>> THeaderCache::NewestRow(int64_t id) {
  sqlite3_stmt* s = Prepare(
      "SELECT rows FROM over WHERE key BETWEEN ?1 << 32 AND (?1 << 32) + 4294967295 "
      "ORDER BY key DESC LIMIT 1");
  if (!s) return std::nullopt;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    std::string_view in = ColumnView(s, 0);
    std::optional<std::pair<int32_t, std::string>> newest;
    TRowView row;
    while (!in.empty() && TakeRow(in, row)) newest.emplace(row.Number, std::string(row.MessageId));
    if (in.empty() && newest) return newest;
    rc = SQLITE_CORRUPT;
  }
  step.Release();
  Check(rc, "newest row");
  return std::nullopt;
}

void THeaderCache::ForEachRow(int64_t id, int32_t first, int32_t last,
                              const std::function<void(const TRowView&)>& each) {
  if (first > last) return;
  sqlite3_stmt* s = Prepare(
      "SELECT first, rows FROM over "
      "WHERE key BETWEEN (?1 << 32) + ?2 AND (?1 << 32) + 4294967295 ORDER BY key");
  if (!s) return;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, 2, first);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (sqlite3_column_int64(s, 0) > last) break;
    std::string_view in = ColumnView(s, 1);
    TRowView row;
    while (!in.empty()) {
      if (!TakeRow(in, row)) {
        rc = SQLITE_CORRUPT;
        break;
      }
      if (row.Number > last) break;
      if (row.Number >= first) each(row);
    }
    if (rc == SQLITE_CORRUPT) break;
  }
  step.Release();
  Check(rc, "rows");
}

int64_t THeaderCache::RowCount(int64_t id) {
  sqlite3_stmt* s = Prepare(
      "SELECT COALESCE(SUM(count), 0) FROM over WHERE key BETWEEN ?1 << 32 AND (?1 << 32) + 4294967295");
  if (!s) return 0;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
}

void THeaderCache::CommitLater(std::unique_ptr<TWriter> writer) {
  Settle();
  writer->Close();
  Pending = std::move(writer);
}

bool THeaderCache::Settle() {
  if (!Pending && !PendingTouch) return false;
  if (Pending) {
    const std::unique_ptr<TWriter> writer = std::move(Pending);
    writer->Commit();
  }
  if (const std::optional<int64_t> id = std::exchange(PendingTouch, std::nullopt)) Touch(*id);
  return true;
}

void THeaderCache::TouchLater(int64_t id) {
  if (PendingTouch && *PendingTouch != id) Settle();
  PendingTouch = id;
}

std::unique_ptr<THeaderCache::TWriter> THeaderCache::Write(int64_t id) {
  // One transaction at a time: the one waiting goes first.
  Settle();
  return std::unique_ptr<TWriter>(new TWriter(*this, id));
}

THeaderCache::TWriter::TWriter(THeaderCache& cache, int64_t id) : Cache(cache), Id(id) {
  if (!Cache.Enabled()) return;
  Statements.BlockBytes = Cache.BlockBytes;
  Open = true;
  // The rows go in on a thread of their own, which begins the transaction
  // while the first lines are still on their way, and puts the rows in
  // while the next ones are: a list fetched with the cache costs little
  // more than one fetched without it. The statements are the thread's
  // alone until it ends. Only a library that serializes the use of one
  // connection by two threads gets the thread; another writes at the commit.
  if (sqlite3_threadsafe() == 1) Worker = std::thread([this] { WriteRows(); });
  Cache.Writing = this;
}

THeaderCache::TWriter::~TWriter() {
  StopWorker(false);
  if (Begun && Cache.Enabled()) Cache.Exec("ROLLBACK");
  FinalizeStatements();
  if (Cache.Writing == this) Cache.Writing = nullptr;
  Cache.Exec("PRAGMA cache_size=-256");
}

void THeaderCache::TWriter::Abandon() {
  StopWorker(false);
  FinalizeStatements();
  Open = false;
  Begun = false;
}

bool THeaderCache::TWriter::BeginWriting() {
  sqlite3* db = Cache.Db;
  // A list of thousands in a page cache of its own size: a small one
  // would write pages out again and again before the commit.
  sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    Begun = true;
    for (auto [sql, stmt] :
         {std::pair{OverlappingSql, &Statements.Overlapping}, std::pair{DeleteBlockSql, &Statements.Delete},
          std::pair{InsertBlockSql, &Statements.Insert},
          std::pair<const char*, sqlite3_stmt**>{"SELECT covered FROM grp WHERE id=?1", &ReadCovered},
          std::pair<const char*, sqlite3_stmt**>{"UPDATE grp SET covered=?2, used=CASE WHEN ?3 THEN (SELECT "
                                                 "MAX(used) + 1 FROM grp) ELSE used END "
                                                 "WHERE id=?1",
                                                 &WriteCovered}})
      if ((rc = sqlite3_prepare_v2(db, sql, -1, stmt, nullptr)) != SQLITE_OK) break;
  }
  sqlite3_stmt* last = nullptr;
  if (rc == SQLITE_OK &&
      (rc = sqlite3_prepare_v2(db,
                               "SELECT key & 4294967295 FROM over WHERE key BETWEEN ?1 << 32 AND "
                               "(?1 << 32) + 4294967295 ORDER BY key DESC LIMIT 1",
                               -1, &last, nullptr)) == SQLITE_OK) {
    sqlite3_bind_int64(last, 1, Id);
    rc = sqlite3_step(last);
    if (rc == SQLITE_ROW) StoredLast = sqlite3_column_int64(last, 0);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(last);
  if (rc != SQLITE_OK) WorkerRc = rc;
  return rc == SQLITE_OK;
}

void THeaderCache::TWriter::FinalizeStatements() {
  for (sqlite3_stmt** stmt :
       {&Statements.Overlapping, &Statements.Delete, &Statements.Insert, &ReadCovered, &WriteCovered}) {
    if (*stmt) sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
}

void THeaderCache::TWriter::Close() {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    if (!Batch.empty()) Queue.emplace_back(std::exchange(Batch, {}), false);
    Closing = true;
  }
  Ready.notify_one();
}

void THeaderCache::TWriter::StopWorker(bool write) {
  if (!Open && !Worker.joinable()) return;
  Close();
  if (Worker.joinable()) {
    Worker.join();
  } else if (Open && write) {
    WriteRows();
  } else {
    Queue.clear();
  }
}

namespace {
// What goes to the writing thread at once: about a block, so that the
// thread is never far behind the lines.
constexpr size_t BatchBytes = 16 * 1024;

}  // namespace

void THeaderCache::TWriter::QueueBatch(bool endsPiece) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Queue.emplace_back(std::exchange(Batch, {}), endsPiece);
    // The buffers go back and forth: no allocation per batch, and none
    // freed by the other thread.
    if (!Spent.empty()) {
      Batch = std::move(Spent.back());
      Spent.pop_back();
    }
    // A thread at work finds the batch without being woken.
    wake = WorkerWaits;
  }
  if (wake) Ready.notify_one();
}

void THeaderCache::TWriter::Add(const TRowView& row) {
  if (!Open) return;
  if (Batch.empty()) Batch.reserve(BatchBytes + 1024);
  const size_t before = Batch.size();
  PutRow(Batch, row);
  Bytes += Batch.size() - before;
  if (Batch.size() >= BatchBytes) QueueBatch(false);
}

void THeaderCache::TWriter::FlushBlock() {
  if (BlockCount == 0) return;
  TBlock block;
  block.Rows = std::move(Block);
  block.First = BlockFirst;
  block.Last = BlockLast;
  block.Count = BlockCount;
  Block.clear();
  BlockCount = 0;
  if (WorkerRc != SQLITE_OK) return;
  // Rows of these numbers kept before (a list given up part way, a server
  // that lists a number twice) make way for the new ones; above every
  // stored block the block is only appended.
  const int rc = block.First > StoredLast ? InsertBlock(Statements.Insert, Id, block)
                                          : ChangeBlocks(Statements, Id, block.First, block.Last, &block);
  if (rc != SQLITE_OK) WorkerRc = rc;
  StoredLast = std::max<int64_t>(StoredLast, block.Last);
}

void THeaderCache::TWriter::WriteRows() {
  // When it fails, the batches are dropped as they come.
  BeginWriting();
  std::pair<std::string, bool> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(Mutex);
      if (batch.first.capacity() > 0) {
        batch.first.clear();
        Spent.push_back(std::move(batch.first));
      }
      while (!Closing && Queue.empty()) {
        WorkerWaits = true;
        Ready.wait(lock);
        WorkerWaits = false;
      }
      if (Queue.empty()) break;
      batch = std::move(Queue.front());
      Queue.pop_front();
    }
    if (WorkerRc != SQLITE_OK) continue;
    std::string_view in = batch.first;
    while (!in.empty()) {
      const std::string_view start = in;
      TRowView row;
      if (!TakeRow(in, row)) break;
      const std::string_view bytes = start.substr(0, start.size() - in.size());
      // Blocks hold rising numbers and stay within a page.
      if (BlockCount > 0 && (row.Number <= BlockLast || Block.size() + bytes.size() > Statements.BlockBytes ||
                             BlockCount >= BlockRows))
        FlushBlock();
      if (BlockCount == 0) {
        BlockFirst = row.Number;
        if (Block.capacity() < Statements.BlockBytes) Block.reserve(Statements.BlockBytes);
      }
      BlockLast = row.Number;
      ++BlockCount;
      Block += bytes;
    }
    if (batch.second) FlushBlock();
  }
  FlushBlock();
}

void THeaderCache::TWriter::Cover(int32_t first, int32_t last) {
  Covered.Add(first, last);
  if (Open) QueueBatch(true);
}

bool THeaderCache::TWriter::Commit() {
  StopWorker(true);
  if (!Open) return false;
  Open = false;
  // Said and handled as the main thread would have (a full disk stops the
  // cache, a damaged file is set aside), once the thread's statements are
  // gone.
  const auto failed = [this](int rc, const char* what) {
    FinalizeStatements();
    Cache.Check(rc, what);
    Begun = false;
    if (Cache.Enabled() && !sqlite3_get_autocommit(Cache.Db)) Cache.Exec("ROLLBACK");
    return false;
  };
  if (WorkerRc != SQLITE_OK) return failed(WorkerRc, Begun ? "add row" : "begin");
  if (!Covered.Empty() || Used) {
    TNumberSet covered;
    sqlite3_bind_int64(ReadCovered, 1, Id);
    int rc = sqlite3_step(ReadCovered);
    if (rc == SQLITE_ROW) covered = TNumberSet::Decode(ColumnView(ReadCovered, 0)).value_or(TNumberSet());
    sqlite3_reset(ReadCovered);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc, "cover");
    for (const auto& [first, last] : Covered.Items()) covered.Add(first, last);
    const std::string text = covered.Encode();
    sqlite3_bind_int64(WriteCovered, 1, Id);
    sqlite3_bind_text(WriteCovered, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_int(WriteCovered, 3, Used ? 1 : 0);
    rc = sqlite3_step(WriteCovered);
    sqlite3_reset(WriteCovered);
    if (rc != SQLITE_DONE) return failed(rc, "cover");
  }
  FinalizeStatements();
  Begun = false;
  if (!Cache.Exec("COMMIT")) return false;
  Cache.TrimToBound(Id);
  return Cache.Enabled();
}

std::optional<TReadState> THeaderCache::ReadState(int64_t id) {
  sqlite3_stmt* s = Prepare("SELECT read_set, read_store FROM grp WHERE id=?1 AND read_set IS NOT NULL");
  if (!s) return std::nullopt;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  if (sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
  std::optional<TNumberSet> read = TNumberSet::Decode(ColumnView(s, 0));
  if (!read) return std::nullopt;
  return TReadState{std::move(*read), std::string(ColumnView(s, 1))};
}

void THeaderCache::SetReadState(int64_t id, const TNumberSet& read, std::string_view storeRanges) {
  sqlite3_stmt* s = Prepare("UPDATE grp SET read_set=?2, read_store=?3 WHERE id=?1");
  if (!s) return;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  const std::string text = read.Encode();
  sqlite3_bind_text(s, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 3, storeRanges.data(), static_cast<int>(storeRanges.size()), SQLITE_TRANSIENT);
  Check(sqlite3_step(s), "read state");
}

void THeaderCache::PutBody(int64_t id, int32_t number, std::string_view messageId, std::string_view text) {
  if (static_cast<int64_t>(text.size()) > Options.BodiesBound) return;
  {
    sqlite3_stmt* s =
        Prepare("INSERT OR REPLACE INTO body(grp, number, message_id, text) VALUES(?1, ?2, ?3, ?4)");
    if (!s) return;
    TStep step(s, Generation);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, number);
    BindView(s, 3, messageId);
    BindView(s, 4, text);
    if (!Check(sqlite3_step(s), "body")) return;
  }
  TrimBodies();
  TrimToBound(id);
}

std::optional<std::string> THeaderCache::Body(int64_t id, int32_t number) {
  sqlite3_stmt* s = Prepare("SELECT text FROM body WHERE grp=?1 AND number=?2");
  if (!s) return std::nullopt;
  TStep step(s, Generation);
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, 2, number);
  if (sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
  return std::string(ColumnView(s, 0));
}

void THeaderCache::DropArticle(int64_t id, int32_t number) {
  if (!Enabled() || !Exec("BEGIN IMMEDIATE")) return;
  TBlockStatements st;
  if (!MainBlockStatements(st) || !Check(ChangeBlocks(st, id, number, number, nullptr), "drop article"))
    return;
  sqlite3_stmt* s = Prepare("DELETE FROM body WHERE grp=?1 AND number=?2");
  if (!s) return;
  {
    TStep step(s, Generation);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, number);
    if (!Check(sqlite3_step(s), "drop article")) return;
  }
  Exec("COMMIT");
}

int64_t THeaderCache::BodiesSize() {
  sqlite3_stmt* s = Prepare("SELECT COALESCE(SUM(LENGTH(text)), 0) FROM body");
  if (!s) return 0;
  TStep step(s, Generation);
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
}

void THeaderCache::TrimBodies() {
  int64_t total = BodiesSize();
  while (total > Options.BodiesBound && Enabled()) {
    sqlite3_stmt* s = Prepare("SELECT id, LENGTH(text) FROM body ORDER BY id LIMIT 1");
    if (!s) return;
    int64_t oldest = 0, size = 0;
    {
      TStep step(s, Generation);
      if (sqlite3_step(s) != SQLITE_ROW) return;
      oldest = sqlite3_column_int64(s, 0);
      size = sqlite3_column_int64(s, 1);
    }
    sqlite3_stmt* d = Prepare("DELETE FROM body WHERE id=?1");
    if (!d) return;
    TStep step(d, Generation);
    sqlite3_bind_int64(d, 1, oldest);
    if (!Check(sqlite3_step(d), "trim bodies")) return;
    total -= size;
  }
}

int64_t THeaderCache::UsedBytes() {
  sqlite3_stmt* s = Prepare(
      "SELECT (SELECT page_count FROM pragma_page_count()) - (SELECT freelist_count FROM "
      "pragma_freelist_count()), "
      "(SELECT page_size FROM pragma_page_size())");
  if (!s) return 0;
  TStep step(s, Generation);
  if (sqlite3_step(s) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(s, 0) * sqlite3_column_int64(s, 1);
}

void THeaderCache::TrimToBound(int64_t keepId) {
  // The files' size is never below the bytes in use, and far cheaper to
  // find.
  if (!Enabled() || FileSize() <= Options.SizeBound || UsedBytes() <= Options.SizeBound) return;
  // The groups used longest ago go first, whole; the one being read stays.
  while (Enabled() && UsedBytes() > Options.SizeBound) {
    sqlite3_stmt* s = Prepare(
        "SELECT id FROM grp WHERE id<>?1 AND (covered<>'' OR EXISTS(SELECT 1 FROM over WHERE key BETWEEN "
        "grp.id << 32 AND (grp.id << 32) + 4294967295) "
        "OR EXISTS(SELECT 1 FROM body WHERE grp=grp.id)) ORDER BY used LIMIT 1");
    if (!s) return;
    int64_t oldest = 0;
    {
      TStep step(s, Generation);
      sqlite3_bind_int64(s, 1, keepId);
      if (sqlite3_step(s) != SQLITE_ROW) break;
      oldest = sqlite3_column_int64(s, 0);
    }
    Log.push_back("cache: over its bound, the oldest group's data leaves it");
    DropGroupData(oldest);
  }
  Exec("PRAGMA incremental_vacuum");
}

void THeaderCache::Checkpoint() { Exec("PRAGMA wal_checkpoint(PASSIVE)"); }

void THeaderCache::ReleaseMemory() {
  if (!Db) return;
  // The statements are made again when next wanted, at a cost far below
  // one list's; one still stepping (none should be) stays.
  for (auto it = Statements.begin(); it != Statements.end();) {
    if (sqlite3_stmt_busy(it->second)) {
      ++it;
      continue;
    }
    sqlite3_finalize(it->second);
    it = Statements.erase(it);
  }
  sqlite3_db_release_memory(Db);
}

int64_t THeaderCache::FileSize() const { return SizeOf(Options.Path) + SizeOf(Options.Path + "-wal"); }

void THeaderCache::Clear() {
  if (!Exec("BEGIN IMMEDIATE")) return;
  if (!Exec("DELETE FROM over") || !Exec("DELETE FROM body") ||
      !Exec("UPDATE grp SET covered='', low=0, high=0") || !Exec("COMMIT"))
    return;
  Exec("PRAGMA incremental_vacuum");
  Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace cache
