#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "config/Signature.h"
#include "config/StoredState.h"
#include "support/TempDir.h"

using namespace config;
using testing_support::TTempDir;
using testing_support::WriteTestFile;
using namespace std::string_literals;

namespace {

std::vector<std::string> Lines(const TSignature& s) { return {s.Lines.begin(), s.Lines.begin() + s.Count}; }

TEST(SignatureTest, LinesFollowTheTextFileRules) {
  const std::string eighty(80, 'w');
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "line " + std::to_string(i) + "\r\n";
  struct {
    std::string file;
    std::vector<std::string> lines;
    const char* what;
  } rows[] = {
      {"", {}, "an empty file: no signature"},
      {"-- \r\nAda\r\n", {"-- ", "Ada"}, "CR LF line ends"},
      {"-- \nAda\n", {"-- ", "Ada"}, "LF-only line ends"},
      {"-- \r\nAda", {"-- ", "Ada"}, "the last line without a line end"},
      {"Ada\r\n\r\n", {"Ada", ""}, "ending in an empty line"},
      {"\r\n", {""}, "one empty line"},
      {"a\r\n\r\nb", {"a", "", "b"}, "an empty line in the middle"},
      {"Ada\r\nBab\x1Ammage\r\nmore\r\n"s, {"Ada", "Bab"}, "Ctrl-Z ends the file mid-line"},
      {"Ada\r\n\x1A\r\nmore"s, {"Ada"}, "Ctrl-Z at the start of a line"},
      {eighty + "xyz\r\nnext", {eighty, "next"}, "a long line is cut to 80 and its rest skipped"},
      {twelve,
       {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9", "line 10"},
       "only the first ten lines"},
      {"a\rb", {"a", "b"}, "a lone CR ends a line"},
  };
  for (const auto& row : rows) EXPECT_EQ(Lines(ParseSignature(row.file)), row.lines) << row.what;
}

TEST(SignatureTest, FileIsReadOnceIntoTheStoredTable) {
  TTempDir dir;
  config::TStoredState stored;
  // No file: no signature and no complaint.
  stored.SignatureCount = 3;
  config::LoadSignature(stored);
  EXPECT_EQ(stored.SignatureCount, 0);

  // A long first line is cut; the lines after it still count.
  WriteTestFile(SignatureFileName, std::string(5000, 'x') + "\r\n-- \r\nAda\r\n");
  config::LoadSignature(stored);
  ASSERT_EQ(stored.SignatureCount, 3);
  EXPECT_EQ(stored.SignatureLines[0], std::string(80, 'x'));
  EXPECT_EQ(stored.SignatureLines[1], "-- ");
  EXPECT_EQ(stored.SignatureLines[2], "Ada");

  // Only the first MaxSignatureFileBytes bytes are read, whatever the file
  // holds after them.
  WriteTestFile(SignatureFileName, std::string(MaxSignatureFileBytes, 'x') + "\r\n-- \r\nAda\r\n");
  config::LoadSignature(stored);
  ASSERT_EQ(stored.SignatureCount, 1);
  EXPECT_EQ(stored.SignatureLines[0], std::string(80, 'x'));
}

TEST(SignatureTest, ANameThatIsNoRegularFileIsRefusedAtOnceWithAMessage) {
  struct TCase {
    const char* what;
    std::function<void()> make;
    const char* kind;  // nullptr: no message
  };
  const TCase cases[] = {
      // An endless device: refused before a byte is read (it used to spin for good).
      {"link to /dev/zero", [] { EXPECT_EQ(::symlink("/dev/zero", SignatureFileName), 0); }, "a device"},
      // A pipe with no writer: the open does not wait for one.
      {"named pipe", [] { ::mkfifo(SignatureFileName, 0644); }, "a named pipe (FIFO)"},
      {"directory", [] { ::mkdir(SignatureFileName, 0755); }, "a directory"},
      // A missing file stays silent, as before.
      {"missing", [] {}, nullptr},
      // A dangling link reads as a missing file.
      {"dangling link", [] { EXPECT_EQ(::symlink("nowhere", SignatureFileName), 0); }, nullptr},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    config::TStoredState stored;
    c.make();
    stored.SignatureCount = 3;
    config::TStoreStatus status = config::LoadSignature(stored);
    EXPECT_EQ(stored.SignatureCount, 0) << c.what;
    if (!c.kind) {
      EXPECT_TRUE(status.Ok()) << c.what << ": " << status.Message;
      continue;
    }
    EXPECT_EQ(status.Message, std::string("RAVLOK.SIG was not read: it is ") + c.kind +
                                  ", not a regular file. No signature is added to articles.")
        << c.what;
  }
}

}  // namespace
