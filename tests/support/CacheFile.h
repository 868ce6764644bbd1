#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace testing_support {

// The overview rows a second connection finds committed in the header
// cache file at Path (-1 when it cannot read it): what a kill would leave.
inline int64_t CommittedRows(const std::string& Path) {
  sqlite3* db = nullptr;
  int64_t rows = -1;
  if (sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COALESCE(SUM(count), 0) FROM over", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      rows = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace testing_support
