/*
 * Checks that sys::ReleaseLibraryPages drops a shared library's code from resident memory without
 * breaking it, and gives 0 for addresses elsewhere. SQLite is the library under test: a query
 * brings its code in, /proc/self/smaps measures it around the release, and a second query must
 * answer the same.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sys/CodePages.h"

namespace {

// The resident bytes of the mapping that holds Address, from the kernel's
// own account of this process.
long ResidentKb(const void* address) {
  const auto where = reinterpret_cast<uintptr_t>(address);
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return -1;
  char line[512];
  bool inside = false;
  long kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long start = 0, end = 0;
    // Only a mapping's header line yields two hex numbers joined by a dash; a field line such as
    // "Rss:" falls through to the branch below. The end address is exclusive.
    if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::string(line).find(' ') < 30) {
      inside = where >= start && where < end;
    } else if (inside && std::sscanf(line, "Rss: %ld kB", &kb) == 1) {
      break;
    }
  }
  std::fclose(f);
  return kb;
}

// Repeatable: the rows go in only while t is empty, so a second call gives the same text, "row
// 7,row 49,row 42" down to "row 14", in text order.
std::string Query(sqlite3* db) {
  std::string out;
  sqlite3_exec(
      db,
      "CREATE TABLE IF NOT EXISTS t(a INTEGER PRIMARY KEY, b TEXT);"
      "INSERT INTO t(b) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
      "SELECT printf('row %d', i) FROM n WHERE NOT EXISTS (SELECT 1 FROM t);"
      "SELECT group_concat(b, ',') FROM (SELECT b FROM t WHERE a % 7 = 0 ORDER BY b DESC)",
      [](void* to, int, char** values, char**) {
        *static_cast<std::string*>(to) = values[0] ? values[0] : "";
        return 0;
      },
      &out, nullptr);
  return out;
}

int InTheProgram() { return 1; }

TEST(CodePagesTest, ALibrarysCodeLeavesTheProcessAndComesBackWhenCalled) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owned(raw, sqlite3_close);
  sqlite3* db = owned.get();
  const std::string before = Query(db);
  ASSERT_FALSE(before.empty());
  const auto* code = reinterpret_cast<const void*>(&sqlite3_exec);
  const long resident = ResidentKb(code);
  ASSERT_GT(resident, 0);

  EXPECT_GT(sys::ReleaseLibraryPages(code), 0u);
  // Measure before the next query, since running SQLite would bring its pages back.
  EXPECT_LT(ResidentKb(code), resident);
  // Nothing of the library was lost: it answers as before.
  EXPECT_EQ(Query(db), before);
}

TEST(CodePagesTest, NothingOutsideASharedLibraryIsTouched) {
  int local = 0;
  auto* heap = static_cast<int*>(std::malloc(sizeof(int)));
  // Null, the program's own code, the stack and the heap.
  for (const void* address : {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(&InTheProgram),
                              static_cast<const void*>(&local), static_cast<const void*>(heap)})
    EXPECT_EQ(sys::ReleaseLibraryPages(address), 0u) << address;
  std::free(heap);
  EXPECT_EQ(InTheProgram(), 1);
}

}  // namespace
