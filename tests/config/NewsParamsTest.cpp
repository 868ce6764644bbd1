/*
 * Checks how the fixed 1024-byte settings record is laid out, loaded, judged and saved. LoadParams
 * reads RAVLOK.PRM from the current directory, which a TTempDir provides, and tells apart a loaded
 * record, a new one, a foreign signature and an unreadable file; the last two carry a message.
 * Several tests fill the record with other values first, so that anything left over from before
 * the load is noticed. Replaceable read and write functions let a test simulate disk errors, and
 * are set back to nullptr right after the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "config/NewsParams.h"
#include "config/StoredState.h"
#include "support/ParamsSupport.h"
#include "support/TempDir.h"
#include "sys/AtomicFile.h"
#include "sys/FileRead.h"

using namespace config;
using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;
using namespace std::string_literals;

namespace {

std::string Bytes(const TNewsParams& p) { return testing_support::ParamBytes(p); }
using testing_support::FilledParams;

TEST(NewsParamsTest, NewRecordHasTheStoredLayout) {
  std::string b = Bytes(NewParams());
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(b.substr(0, 8), "Ravlok\x00\x01"s);
  // Offset 295 is MaxArticles: length 1, then the character 0. The literal is in two parts because
  // a hex escape takes all the hex digits that follow it, so \x010 would be a single character.
  EXPECT_EQ(b.substr(295, 2),
            "\x01"
            "0"s);
  // Only the eight bytes of signature and version and the two at 295 are left out: 287 + 727 =
  // 1014 bytes, all zero.
  std::string rest = b.substr(8, 287) + b.substr(297);
  EXPECT_EQ(rest, std::string(rest.size(), '\0'));

  // Each field lands at its offset as a length byte and characters, or as
  // a little-endian word.
  TNewsParams p = ZeroParams();
  p.UserName.Set("U");
  p.Organization.Set("O");
  p.MailUser.Set("M");
  p.MailHost.Set("H");
  p.TimeZone.Set("EST5");  // cut to the field's three characters
  p.NewsServer.Set("N");
  // Two different bytes show the order: 0x0201 is stored as 01 02, low byte first.
  p.ListStyle.Set(0x0201);
  p.SortOrder.Set(1);
  p.ScreenLines.Set(1);
  p.MaxArticles.Set("12345");
  p.StartupOptions.Set(soConnectAtStartup);
  b = Bytes(p);
  struct {
    std::size_t offset;
    std::string bytes;
  } rows[] = {
      {8, "\x01U"s},
      {49, "\x01O"s},
      {90, "\x01M"s},
      {155, "\x01H"s},
      {220,
       "\x03"
       "EST"s},
      {224, "\x01N"s},
      {289, "\x01\x02"s},
      {291, "\x01\x00"s},
      {293, "\x01\x00"s},
      {295,
       "\x05"
       "12345"s},
      {301, "\x01\x00"s},
  };
  for (const auto& row : rows) EXPECT_EQ(b.substr(row.offset, row.bytes.size()), row.bytes) << row.offset;
  // The session block covers offsets 8 to 288 and the preferences block follows at 289 without a
  // gap, ending at 302 with the second byte of StartupOptions.
  EXPECT_EQ(SessionBlockSize, 281u);
  EXPECT_EQ(PreferencesBlockSize, 14u);
  EXPECT_EQ(p.SessionBlock(), p.Data() + 8);
  EXPECT_EQ(p.PreferencesBlock(), p.Data() + 289);
}

TEST(NewsParamsTest, ForeignOrEmptyFileGivesTheThreeLinesAndExitCode10) {
  const std::string message =
      "*** Your version of \"RAVLOK.PRM\" and \"RAVLOK.GRP\" are for a\n"
      "    previous version of the Ravlok program.   Upgrade these\n"
      "    files by running \"ZORVANEX\".\n";
  // Case counts in the signature: the third row has the right 6 + 1018 = 1024 bytes and fails only
  // by its small r. In each row the file must keep its bytes.
  struct {
    std::string bytes;
    const char* what;
  } rows[] = {
      {"", "an empty file"},
      {"Ravlo", "shorter than the signature"},
      {"ravlok" + std::string(1018, '\0'), "another signature, right size"},
  };
  for (const auto& row : rows) {
    TTempDir dir;
    WriteTestFile(ParamFileName, row.bytes);
    TNewsParams p = NewParams();
    TLoadParamsResult r = LoadParams(p);
    EXPECT_EQ(r.Outcome, TLoadParamsResult::ForeignSignature) << row.what;
    EXPECT_EQ(r.Message, message) << row.what;
    EXPECT_EQ(r.ExitCode, 10) << row.what;
    EXPECT_EQ(ReadTestFile(ParamFileName), row.bytes) << row.what;
  }
}

TEST(NewsParamsTest, MissingOrTooLongFileGivesANewRecordAndIsLeftAlone) {
  TTempDir dir;
  TNewsParams p = FilledParams();
  TLoadParamsResult missing = LoadParams(p);
  EXPECT_EQ(missing.Outcome, TLoadParamsResult::NewRecord);
  EXPECT_EQ(missing.Message, "");  // silently
  EXPECT_EQ(Bytes(p), Bytes(NewParams()));
  EXPECT_FALSE(TestFileExists(ParamFileName));

  // 1025 bytes with a good signature: one byte too many is enough for the contents to be refused.
  std::string tooLong = Bytes(FilledParams()) + "x";
  WriteTestFile(ParamFileName, tooLong);
  EXPECT_EQ(LoadParams(p).Outcome, TLoadParamsResult::NewRecord);
  EXPECT_EQ(Bytes(p), Bytes(NewParams()));
  EXPECT_EQ(ReadTestFile(ParamFileName), tooLong);
  // Saving then replaces it with a 1024-byte file.
  ASSERT_TRUE(SaveParams(p).Ok());
  EXPECT_EQ(ReadTestFile(ParamFileName), Bytes(NewParams()));
}

// Takes the place of the system read; EIO is what becomes "Input/output error" in the message.
ssize_t FailingRead(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

// An unreadable file used to give a blank record in silence, and accepting
// the dialogs then wrote it over the user's good settings.
TEST(NewsParamsTest, AFileThatIsThereButUnreadableIsReportedAndLeftAlone) {
  struct TCase {
    const char* what;
    std::function<void()> make;  // makes RAVLOK.PRM
    bool failRead;
    const char* reason;
  };
  // The first three are refused for their file type, not for a failing read. /dev/zero, for
  // instance, never comes to an end, so reading it to the end would not return.
  const TCase cases[] = {
      // A pipe used to block the start on "Initializing" for good.
      {"named pipe", [] { ::mkfifo(ParamFileName, 0644); }, false,
       "it is a named pipe (FIFO), not a regular file"},
      {"link to a device", [] { EXPECT_EQ(::symlink("/dev/zero", ParamFileName), 0); }, false,
       "it is a device, not a regular file"},
      {"directory", [] { ::mkdir(ParamFileName, 0755); }, false, "it is a directory, not a regular file"},
      // A disk that fails the read.
      {"I/O error", [] { WriteTestFile(ParamFileName, Bytes(FilledParams())); }, true, "Input/output error"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.make();
    TNewsParams p = FilledParams();
    // The replacement is taken out straight after the load, before the checks, as it would
    // otherwise fail reads made later in the run.
    if (c.failRead) sys::SetFileReadFunction(&FailingRead);
    TLoadParamsResult result = LoadParams(p);
    sys::SetFileReadFunction(nullptr);
    EXPECT_EQ(result.Outcome, TLoadParamsResult::Unreadable) << c.what;
    EXPECT_EQ(result.Message, std::string("RAVLOK.PRM could not be read: ") + c.reason +
                                  ". Ravlok starts with empty settings; accepting Setup or Preferences will "
                                  "replace the file.")
        << c.what;
    // 0 here, against 10 for a foreign signature: the start goes on with the blank record.
    EXPECT_EQ(result.ExitCode, 0) << c.what;
    EXPECT_EQ(Bytes(p), Bytes(NewParams())) << c.what;
  }
}

TEST(NewsParamsTest, AFileThatMayNotBeReadIsReported) {
  TTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  WriteTestFile(ParamFileName, Bytes(FilledParams()));
  // The directory lets the other user in but the file is its owner's alone, so the read is refused
  // and not the chdir.
  ASSERT_EQ(::chmod(ParamFileName, 0600), 0);
  const std::string path = dir.Path();
  int code = testing_support::RunAsAnotherUser([&] {
    if (::chdir(path.c_str()) != 0) return 10;
    TNewsParams p = FilledParams();
    TLoadParamsResult result = LoadParams(p);
    if (result.Outcome != TLoadParamsResult::Unreadable) return 11;
    return result.Message.find("RAVLOK.PRM could not be read: Permission denied.") == 0 ? 0 : 12;
  });
  if (code == -1) GTEST_SKIP() << "no other user to run as";
  EXPECT_EQ(code, 0);
}

TEST(NewsParamsTest, ShortFileWithTheSignatureReadsTheTailAsZeros) {
  TTempDir dir;
  std::string full = Bytes(FilledParams());
  // MailUser begins at offset 90, so 100 bytes keep its length byte and nine characters, enough
  // for the three of "ada". MailHost, at 155, is gone entirely.
  WriteTestFile(ParamFileName, full.substr(0, 100));  // ends inside MailUser
  TNewsParams p = FilledParams();
  ASSERT_EQ(LoadParams(p).Outcome, TLoadParamsResult::Loaded);
  EXPECT_EQ(p.UserName.Text(), "Ada Lovelace");
  EXPECT_EQ(p.Organization.Text(), "Analytical Engines");
  EXPECT_EQ(p.MailUser.Text(), "ada");  // its three characters made it
  EXPECT_TRUE(p.MailHost.Empty());
  EXPECT_TRUE(p.NewsServer.Empty());
  EXPECT_EQ(p.SortOrder.Get(), 0);
  EXPECT_EQ(MaxArticlesLimit(p), NoArticleLimit);
  EXPECT_FALSE(IsSetupComplete(p));
  EXPECT_EQ(Bytes(p).substr(100), std::string(924, '\0'));

  // The six letters alone are accepted, so the version bytes are not checked; they come out as
  // zeros like the 1016 bytes after them.
  WriteTestFile(ParamFileName, "Ravlok");
  ASSERT_EQ(LoadParams(p).Outcome, TLoadParamsResult::Loaded);
  EXPECT_EQ(Bytes(p), "Ravlok" + std::string(1018, '\0'));
}

TEST(NewsParamsTest, VersionBytesAndReservedAreWrittenBackUnchanged) {
  TTempDir dir;
  TNewsParams original = FilledParams();
  // A new record holds 0 and 1 here, so a save that put in its own version bytes would be caught.
  original.VersionBytes[0] = 7;
  original.VersionBytes[1] = 0xEE;
  // 37 is odd, so the pattern passes through all 256 byte values before it repeats, and bytes
  // shifted or cleared on the way cannot go unnoticed.
  for (std::size_t i = 0; i < sizeof original.Reserved; ++i)
    original.Reserved[i] = static_cast<std::uint8_t>(i * 37 + 1);
  // Bytes after a string's text carry no meaning but are kept as they are.
  original.UserName.Chars[39] = 'z';
  WriteTestFile(ParamFileName, Bytes(original));

  TNewsParams p = ZeroParams();
  ASSERT_EQ(LoadParams(p).Outcome, TLoadParamsResult::Loaded);
  EXPECT_TRUE(IsSetupComplete(p));
  ASSERT_TRUE(SaveParams(p).Ok());
  EXPECT_EQ(ReadTestFile(ParamFileName), Bytes(original));
}

TEST(NewsParamsTest, LengthBytesBeyondTheFieldAreCutToTheField) {
  TTempDir dir;
  std::string b = Bytes(FilledParams());
  b[8] = '\xC8';    // UserName says 200 characters in a field of 40
  b[220] = '\x09';  // TimeZone says 9 in a field of 3
  WriteTestFile(ParamFileName, b);
  TNewsParams p = ZeroParams();
  ASSERT_EQ(LoadParams(p).Outcome, TLoadParamsResult::Loaded);
  // The cut is made in the loaded record itself and not just in Text, so code that goes by Length
  // stays inside the 40 characters. The text then also takes in the bytes stored after "Ada
  // Lovelace".
  EXPECT_EQ(p.UserName.Length, 40);
  EXPECT_EQ(p.UserName.Text().size(), 40u);
  EXPECT_EQ(p.TimeZone.Text(), "GMT");
}

TEST(NewsParamsTest, SetupCompleteNeedsAllSixRequiredFields) {
  EXPECT_TRUE(IsSetupComplete(FilledParams()));
  EXPECT_FALSE(IsSetupComplete(NewParams()));
  using TField = void (*)(TNewsParams&);
  TField clear[] = {
      [](TNewsParams& p) { p.NewsServer.Set(""); },   [](TNewsParams& p) { p.UserName.Set(""); },
      [](TNewsParams& p) { p.Organization.Set(""); }, [](TNewsParams& p) { p.MailUser.Set(""); },
      [](TNewsParams& p) { p.MailHost.Set(""); },     [](TNewsParams& p) { p.TimeZone.Set(""); },
  };
  // Every pass starts from a complete record and empties one field, which proves that this field
  // is required by itself.
  for (std::size_t i = 0; i < std::size(clear); ++i) {
    TNewsParams p = FilledParams();
    clear[i](p);
    EXPECT_FALSE(IsSetupComplete(p)) << "required field " << i;
  }
}

// Text that is not wholly a number means no limit, and so does zero in the spellings below, while
// a negative number is kept as it is. The field holds five characters, so no value can overflow an
// int.
TEST(NewsParamsTest, MaxArticlesReadsAsASignedNumberOrNoLimit) {
  constexpr int none = NoArticleLimit;
  struct {
    const char* text;
    int limit;
  } rows[] = {
      {"abc", none},     // not a number
      {"", none},        // empty
      {"0", none},       // the default: no limit at all, not 32,767
      {"00", none},      // zero however written
      {"-0", none},      // zero with a sign
      {"50", 50},        // an ordinary limit
      {"+7", 7},         // explicit plus sign
      {"-5", -5},        // negative: lists nothing
      {"32767", 32767},  // the old 16-bit largest
      {"99999", 99999},  // the largest five characters hold
      {" 12", 12},       // leading blanks are skipped
      {"12 ", none},     // a trailing blank is not part of a number
      {"1a", none},      // digits then garbage
      {"-", none},       // a sign alone
  };
  for (const auto& row : rows) {
    TNewsParams p = NewParams();
    p.MaxArticles.Set(row.text);
    EXPECT_EQ(MaxArticlesLimit(p), row.limit) << '"' << row.text << '"';
  }
}

ssize_t AlwaysFull(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

TEST(NewsParamsTest, FailedSaveNamesTheFileAndKeepsTheOldOne) {
  TTempDir dir;
  std::string old = Bytes(NewParams());
  WriteTestFile(ParamFileName, old);
  sys::SetAtomicWriteFunction(&AlwaysFull);
  TStoreStatus status = SaveParams(FilledParams());
  sys::SetAtomicWriteFunction(nullptr);
  EXPECT_FALSE(status.Ok());
  EXPECT_EQ(status.Message, "Could not write RAVLOK.PRM: No space left on device.");
  // Had the save truncated RAVLOK.PRM before writing, the old settings would be gone by the time
  // the write failed.
  EXPECT_EQ(ReadTestFile(ParamFileName), old);
}

TEST(StoredStateTest, LoadParamsFillsTheStoredRecordAndSetupComplete) {
  TTempDir dir;
  WriteTestFile(ParamFileName, Bytes(FilledParams()));
  config::TStoredState stored;
  EXPECT_FALSE(stored.SetupComplete);
  EXPECT_EQ(config::LoadParams(stored).Outcome, TLoadParamsResult::Loaded);
  EXPECT_TRUE(stored.SetupComplete);
  EXPECT_EQ(stored.Params.NewsServer.Text(), "news.example.net");
  // Loading works SetupComplete out again: with one required field emptied and saved, the next
  // load turns the flag back to false.
  stored.Params.Organization.Set("");
  ASSERT_TRUE(config::SaveParams(stored).Ok());
  EXPECT_EQ(config::LoadParams(stored).Outcome, TLoadParamsResult::Loaded);
  EXPECT_FALSE(stored.SetupComplete);
}

}  // namespace
