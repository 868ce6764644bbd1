/*
 * Pins the group store's file format byte by byte, then the rules for loading and saving it.
 * Expected files are built by hand from small helpers, so the writer and the reader are checked
 * against fixed bytes and not only against each other. The pure tests go through WriteGroupStore
 * and ReadGroupStore; the others load and save the named file in a fresh temporary directory,
 * since kept copies from one case would change the names used in the next. A file that could not
 * be read is either moved aside or left in place, and in the second case later saves through the
 * stored state must refuse.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "support/TempDir.h"
#include "sys/AtomicFile.h"

using namespace config;
using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;
using namespace std::string_literals;

namespace {

// Little-endian words: type 0x0097, count 0, limit 10, delta 5, then one byte for the duplicates
// flag. The s suffix is needed because the zero bytes would end a plain C string.
const std::string EmptyStore = "\x97\x00\x00\x00\x0A\x00\x05\x00\x00"s;

// Each record holds 20 ranges of two 32-bit numbers, 160 bytes in all. An unused range is
// 2147483647 to 0, the first bound above the last.
std::string EmptyRanges() {
  std::string r;
  for (int i = 0; i < 20; ++i) r += "\xFF\xFF\xFF\x7F\x00\x00\x00\x00"s;
  return r;
}

// A one-group store as the program writes it.
std::string OneGroupFile(const std::string& name) {
  // After the 8-byte head comes the record: type word 0x0096, one length byte, the name and its
  // ranges. The length is cast to a single byte, so names passed here must not exceed 255
  // characters.
  return "\x97\x00\x01\x00\x0A\x00\x05\x00\x96\x00"s + static_cast<char>(name.size()) + name + EmptyRanges() +
         "\x00"s;
}

// Names come out in index order and are not sorted here, so comparing the result also checks the
// order of the collection.
std::vector<std::string> Names(const TGroupCollection& groups) {
  std::vector<std::string> out;
  for (int i = 0; i < groups.Count(); ++i) out.push_back(groups.Group(i)->Name);
  return out;
}

TEST(GroupStoreTest, EmptyAndOneGroupStoresAreByteExact) {
  TGroupCollection groups;
  EXPECT_EQ(WriteGroupStore(groups).Bytes, EmptyStore);

  groups.Insert(std::make_unique<TGroupRec>("comp.misc"));
  std::string bytes = WriteGroupStore(groups).Bytes;
  // The record takes 163 + 9 bytes between the 8-byte head and the flag.
  EXPECT_EQ(bytes.size(), 8u + 172u + 1u);
  // The literal is split after \x09 because the c of comp is a hex digit and would be taken into
  // the escape. The 12 bytes are 2 for the type, 1 for the length and 9 for the name; the ranges
  // therefore begin at byte 20.
  EXPECT_EQ(bytes.substr(8, 12),
            "\x96\x00\x09"
            "comp.misc"s);
  EXPECT_EQ(bytes.substr(20, 160), EmptyRanges());
  EXPECT_EQ(bytes, OneGroupFile("comp.misc"));

  TGroupStoreRead back = ReadGroupStore(bytes);
  ASSERT_NE(back.Groups, nullptr) << back.Reason;
  EXPECT_EQ(Names(*back.Groups), (std::vector<std::string>{"comp.misc"}));
  for (const TReadRange& r : back.Groups->Group(0)->Ranges) EXPECT_TRUE(r == EmptyRange);
}

TEST(GroupStoreTest, NamesSortByCharacterCodeAndDifferByCase) {
  TGroupCollection groups;
  // Insert returns the index of the new group, or -1 when the very same name is there already.
  // Capitals have lower codes than small letters, so ALT.test and Comp.lang.c come before alt, and
  // alt comes before alt.test as its prefix.
  for (const char* name : {"comp.lang.c", "Comp.lang.c", "alt.test", "ALT.test", "alt"})
    EXPECT_GE(groups.Insert(std::make_unique<TGroupRec>(name)), 0) << name;
  EXPECT_EQ(groups.Insert(std::make_unique<TGroupRec>("alt.test")), -1);
  EXPECT_EQ(Names(groups),
            (std::vector<std::string>{"ALT.test", "Comp.lang.c", "alt", "alt.test", "comp.lang.c"}));
  ASSERT_NE(groups.Find("Comp.lang.c"), nullptr);
  EXPECT_EQ(groups.Find("COMP.lang.c"), nullptr);
  EXPECT_EQ(groups.ItemText(1), "Comp.lang.c");
}

TEST(GroupStoreTest, RangesAndLimitsSurviveAndArticleBoundsAreNotStored) {
  TGroupCollection groups;
  // The names run from g10 to g20, all of one length, so they sort in number order and index 3 is
  // g13. The eleventh insert passes the limit of 10 and makes it grow by the delta of 5.
  for (int i = 0; i < 11; ++i) groups.Insert(std::make_unique<TGroupRec>("g" + std::to_string(10 + i)));
  TGroupRec* g = groups.Group(3);
  g->Ranges[0] = {1, 300};
  g->Ranges[1] = {-5, 2147483647};
  // Values other than 0, so that the zeros found after reading show that the bounds were left out
  // of the file.
  g->FirstArticle = 17;
  g->LastArticle = 999;
  std::string bytes = WriteGroupStore(groups).Bytes;
  EXPECT_EQ(bytes.substr(2, 6), "\x0B\x00\x0F\x00\x05\x00"s);  // count 11, limit grown to 15, delta 5

  TGroupStoreRead back = ReadGroupStore(bytes);
  ASSERT_NE(back.Groups, nullptr) << back.Reason;
  TGroupRec* b = back.Groups->Group(3);
  EXPECT_TRUE((b->Ranges[0] == TReadRange{1, 300}));
  EXPECT_TRUE((b->Ranges[1] == TReadRange{-5, 2147483647}));
  EXPECT_TRUE(b->Ranges[2].Empty());
  EXPECT_EQ(b->FirstArticle, 0);
  EXPECT_EQ(b->LastArticle, 0);
  EXPECT_EQ(back.Groups->Limit(), 15);
  // Writing what was read gives the same bytes, so the grown limit is carried over and not worked
  // out anew from the count.
  EXPECT_EQ(WriteGroupStore(*back.Groups).Bytes, bytes);
}

TEST(GroupStoreTest, ItemsAreTakenInFileOrder) {
  // Written by hand in descending order: the loader does not sort again.
  std::string file = "\x97\x00\x02\x00\x14\x00\x07\x00"s +
                     "\x96\x00\x01"
                     "b"s +
                     EmptyRanges() +
                     "\x96\x00\x01"
                     "a"s +
                     EmptyRanges() + "\x00"s;
  TGroupStoreRead back = ReadGroupStore(file);
  ASSERT_NE(back.Groups, nullptr) << back.Reason;
  EXPECT_EQ(Names(*back.Groups), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(back.Groups->Limit(), 20);
  EXPECT_EQ(back.Groups->Delta(), 7);
  // The writer keeps the order, the limit of 20 and the delta of 7 as they were read; it does not
  // sort or fall back to 10 and 5.
  EXPECT_EQ(WriteGroupStore(*back.Groups).Bytes, file);
}

TEST(GroupStoreTest, AFileThatAllowsDuplicatesStillRefusesASecondSubscription) {
  // The last byte claims duplicates are allowed, by any non-zero value; a
  // name must still be subscribed only once.
  for (const char flag : {'\x01', '\x02', '\x7F', '\xFF'}) {
    // Through unsigned char, so that 0xFF is traced as 255 and not as -1 where char is signed.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(flag)));
    std::string file = OneGroupFile("a");
    file.back() = flag;
    TGroupStoreRead back = ReadGroupStore(file);
    ASSERT_NE(back.Groups, nullptr) << back.Reason;
    EXPECT_FALSE(back.Groups->Duplicates);
    // The refusal must hold in the collection itself, since a true flag taken from the file would
    // let the second "a" in.
    EXPECT_EQ(back.Groups->Insert(std::make_unique<TGroupRec>("a")), -1);
    EXPECT_EQ(back.Groups->Count(), 1);
    // Written back, the store says what it is: no duplicates.
    EXPECT_EQ(WriteGroupStore(*back.Groups).Bytes, OneGroupFile("a"));
  }
}

TEST(GroupStoreTest, FirstStartWritesTheNineByteStore) {
  TTempDir dir;
  // With no file present, loading writes the empty store and sets Created. That is a normal start,
  // so the status stays Ok.
  TGroupStoreLoad load = LoadGroupStore();
  EXPECT_TRUE(load.Status.Ok()) << load.Status.Message;
  EXPECT_TRUE(load.Created);
  ASSERT_NE(load.Groups, nullptr);
  EXPECT_TRUE(load.Groups->Empty());
  EXPECT_EQ(ReadTestFile(GroupFileName), EmptyStore);

  // Loading an existing store creates nothing.
  WriteTestFile(GroupFileName, OneGroupFile("alt.test"));
  load = LoadGroupStore();
  EXPECT_TRUE(load.Status.Ok());
  EXPECT_FALSE(load.Created);
  EXPECT_EQ(Names(*load.Groups), (std::vector<std::string>{"alt.test"}));
}

TEST(GroupStoreTest, SaveDeletesWhenEmptyAndRewritesOtherwise) {
  TTempDir dir;
  TGroupCollection groups;
  // Saving an empty collection means removing the file, so a file that is already gone is the
  // wanted result.
  EXPECT_TRUE(SaveGroupStore(groups).Ok());  // nothing there: not an error
  WriteTestFile(GroupFileName, OneGroupFile("a.much.longer.group.name.than.the.next"));
  EXPECT_TRUE(SaveGroupStore(groups).Ok());
  EXPECT_FALSE(TestFileExists(GroupFileName));

  // Subscribing again after that writes the file anew, cut to its length.
  WriteTestFile(GroupFileName, OneGroupFile("a.much.longer.group.name.than.the.next"));
  // The old file is longer than the new one. The exact comparison below would show any tail of it
  // left behind.
  groups.Insert(std::make_unique<TGroupRec>("comp.misc"));
  ASSERT_TRUE(SaveGroupStore(groups).Ok());
  EXPECT_EQ(ReadTestFile(GroupFileName), OneGroupFile("comp.misc"));
}

// A store of three groups with read ranges, to damage in the tests below.
std::string ThreeGroupFile() {
  TGroupCollection groups;
  for (const char* name : {"alt.test", "comp.misc", "rec.food"})
    groups.Insert(std::make_unique<TGroupRec>(name));
  // Index 1 is comp.misc in sorted order. With names of 8, 9 and 8 characters the file is 8 + 171
  // + 172 + 171 + 1 = 523 bytes long.
  groups.Group(1)->Ranges[0] = {1, 50};
  return WriteGroupStore(groups).Bytes;
}

TEST(GroupStoreTest, DamagedFileIsKeptAndTheStoreStartsEmpty) {
  const std::string good = ThreeGroupFile();
  std::string wrongType = good;
  wrongType[0] = '\x96';  // a group record where the collection belongs
  std::string foreignType = good;
  foreignType[0] = '\x34';  // a type nobody registered
  std::string countTooLarge = good;
  countTooLarge[3] = '\x10';  // 4099 groups: more than there are bytes
  // Nine is below the 523 bytes present, so the count alone looks possible. The reader fails only
  // after the third record, where one flag byte is left and the fourth record needs a two-byte
  // type word.
  std::string countBeyondData = good;
  countBeyondData[2] = '\x09';  // nine groups, the bytes of three
  // The count word becomes 0x8003: -32765 as a signed word, 32771 as an unsigned one. It is out of
  // range for this file either way.
  std::string negativeCount = good;
  negativeCount[3] = '\x80';
  // Byte 8 is the first byte after the head, the low half of the first record's type word.
  std::string badItem = good;
  badItem[8] = '\x97';  // a collection inside the collection
  struct {
    std::string bytes;
    const char* why;
  } rows[] = {
      {"", "the file is empty"},
      {good.substr(0, good.size() / 2), "the file is cut short"},
      {good.substr(0, good.size() - 1), "the file is cut short"},  // only the duplicates flag missing
      {good.substr(0, 1), "the file is cut short"},
      {wrongType, "it holds another object type"},
      {foreignType, "it holds another object type"},
      {countTooLarge, "it holds a count or length out of range"},
      {countBeyondData, "the file is cut short"},
      {negativeCount, "it holds a count or length out of range"},
      {badItem, "it holds another object type"},
  };
  for (const auto& row : rows) {
    // A new directory for each row. In a shared one RAVLOK.BAD would be taken after the first row,
    // and the next file would be kept under another name.
    TTempDir dir;
    WriteTestFile(GroupFileName, row.bytes);
    TGroupStoreLoad load = LoadGroupStore();
    EXPECT_FALSE(load.Status.Ok()) << row.why;
    EXPECT_EQ(load.Status.Message, "RAVLOK.GRP could not be read: " + std::string(row.why) +
                                       ". It was kept as RAVLOK.BAD, and no groups are subscribed.");
    EXPECT_EQ(load.KeptAs, "RAVLOK.BAD");
    ASSERT_NE(load.Groups, nullptr);
    EXPECT_TRUE(load.Groups->Empty()) << row.why;
    // Nothing of the damaged file is lost, and the store goes on from an
    // empty file.
    EXPECT_EQ(ReadTestFile("RAVLOK.BAD"), row.bytes) << row.why;
    EXPECT_EQ(ReadTestFile(GroupFileName), EmptyStore) << row.why;
  }
}

TEST(GroupStoreTest, BytesAfterTheCollectionAreNotRead) {
  const std::string one = OneGroupFile("comp.misc");
  const std::string junk = "0123456789";
  const std::string three = ThreeGroupFile();
  std::string countTooSmall = three;
  countTooSmall[2] = '\x02';
  struct {
    std::string bytes;
    std::vector<std::string> groups;
    const char* what;
  } rows[] = {
      {one + junk, {"comp.misc"}, "ten junk bytes after one group"},
      {one + "x", {"comp.misc"}, "a single extra byte"},
      {one + one, {"comp.misc"}, "a second whole store"},
      {EmptyStore + junk, {}, "junk after the empty store"},
      // The count says two: the third record's type word stands where the
      // flag belongs (non-zero, so false), and the record is not read.
      {countTooSmall, {"alt.test", "comp.misc"}, "a count smaller than the records"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TGroupStoreRead back = ReadGroupStore(row.bytes);
    ASSERT_NE(back.Groups, nullptr) << back.Reason;
    // The groups must match exactly: bytes past the counted records add no group and do not make
    // the read fail.
    EXPECT_EQ(Names(*back.Groups), row.groups);
    EXPECT_FALSE(back.Groups->Duplicates);
  }
  // The second record is the last one counted, and its range is whole, so the small count cuts
  // nothing from the records it covers.
  EXPECT_TRUE((ReadGroupStore(countTooSmall).Groups->Group(1)->Ranges[0] == TReadRange{1, 50}));

  // At start-up the group is there, nothing is moved aside, and the next
  // save writes the store alone.
  TTempDir dir;
  WriteTestFile(GroupFileName, one + junk);
  TGroupStoreLoad load = LoadGroupStore();
  EXPECT_TRUE(load.Status.Ok()) << load.Status.Message;
  EXPECT_TRUE(load.KeptAs.empty());
  EXPECT_FALSE(load.Created);
  EXPECT_EQ(Names(*load.Groups), (std::vector<std::string>{"comp.misc"}));
  EXPECT_FALSE(TestFileExists("RAVLOK.BAD"));
  // Loading does not tidy the file. The extra bytes stay on disk until a save replaces it.
  EXPECT_EQ(ReadTestFile(GroupFileName), one + junk);
  ASSERT_TRUE(SaveGroupStore(*load.Groups).Ok());
  EXPECT_EQ(ReadTestFile(GroupFileName), one);
}

// A pipe used to block the start for good; each of these is moved aside as
// an unreadable file is.
TEST(GroupStoreTest, ANameThatIsNoRegularFileIsKeptAsideAtOnce) {
  // Each case makes its own kind of object under the store's name. The make functions run inside
  // the loop, after the temporary directory exists, because they work on the bare file name.
  struct TCase {
    const char* what;
    std::function<void()> make;
    const char* reason;
  };
  // Opening a pipe for reading can wait for a writer that never comes, and /dev/zero has no end,
  // so the kind must be known before any reading. The link is reported as a device: the check
  // looks at what it points to.
  const TCase cases[] = {
      {"named pipe", [] { ::mkfifo(GroupFileName, 0644); }, "it is a named pipe (FIFO), not a regular file"},
      {"link to a device", [] { EXPECT_EQ(::symlink("/dev/zero", GroupFileName), 0); },
       "it is a device, not a regular file"},
      {"directory", [] { ::mkdir(GroupFileName, 0755); }, "it is a directory, not a regular file"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.make();
    TGroupStoreLoad load = LoadGroupStore();
    EXPECT_EQ(load.Status.Message, std::string("RAVLOK.GRP could not be read: ") + c.reason +
                                       ". It was kept as RAVLOK.BAD, and no groups are subscribed.")
        << c.what;
    ASSERT_NE(load.Groups, nullptr);
    EXPECT_TRUE(load.Groups->Empty());
    EXPECT_TRUE(TestFileExists("RAVLOK.BAD")) << c.what;
    // The name is free again after the move, so a plain empty store stands there for the rest of
    // the run.
    EXPECT_EQ(ReadTestFile(GroupFileName), EmptyStore) << c.what;
  }
}

// A link used to be replaced by a plain file, its target keeping the old
// content.
TEST(GroupStoreTest, AStoreThatIsALinkIsWrittenThroughIt) {
  TTempDir dir;
  ASSERT_EQ(::mkdir("shared", 0755), 0);
  WriteTestFile("shared/groups", OneGroupFile("alt.test"));
  ASSERT_EQ(::symlink("shared/groups", GroupFileName), 0);
  TGroupStoreLoad load = LoadGroupStore();
  ASSERT_TRUE(load.Status.Ok()) << load.Status.Message;
  load.Groups->Insert(std::make_unique<TGroupRec>("comp.lang.c"));
  ASSERT_TRUE(SaveGroupStore(*load.Groups).Ok());
  // lstat looks at the link itself. stat would follow it and report the target, and S_ISLNK could
  // then not be true.
  struct stat st;
  ASSERT_EQ(::lstat(GroupFileName, &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  TGroupStoreRead back = ReadGroupStore(ReadTestFile("shared/groups"));
  ASSERT_NE(back.Groups, nullptr);
  EXPECT_EQ(Names(*back.Groups), (std::vector<std::string>{"alt.test", "comp.lang.c"}));
}

TEST(GroupStoreTest, AMissingFileIsNotMadeWhereNothingCanBeWritten) {
  TTempDir dir;
  // With false a missing file is not created, yet the result is still Ok and still holds a
  // collection the caller can use.
  TGroupStoreLoad load = LoadGroupStore(false);
  EXPECT_TRUE(load.Status.Ok());
  ASSERT_NE(load.Groups, nullptr);
  EXPECT_FALSE(TestFileExists(GroupFileName));
}

// A file the user may not read was renamed to RAVLOK.BAD as a damaged one.
TEST(GroupStoreTest, AFileThatMayNotBeReadIsReportedAndLeftInPlace) {
  TTempDir dir;
  // Renaming needs write permission on the directory, not on the file. Opening the directory to
  // all makes a rename possible, so the file staying in place is the loader's choice and not a
  // side effect of permissions.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string stored = OneGroupFile("alt.test");
  WriteTestFile(GroupFileName, stored);
  ASSERT_EQ(::chmod(GroupFileName, 0600), 0);
  const std::string path = dir.Path();
  // The checks inside answer with a number from 10 to 14 for the step that failed, and 0 when all
  // passed. The value -1 means that nothing was run, and the test is skipped.
  const int code = testing_support::RunAsAnotherUser([&] {
    if (::chdir(path.c_str()) != 0) return 10;
    TGroupStoreLoad load = LoadGroupStore();
    if (load.Status.Message !=
        "RAVLOK.GRP could not be read: Permission denied. It is left as it is and will "
        "not be written over; no groups are subscribed.")
      return 11;
    if (!load.Groups || !load.Groups->Empty() || !load.KeptAs.empty() || !load.LeftInPlace) return 12;
    // Saving leaves it alone, and says so.
    config::TStoredState stored;
    // The same refusal through TStoredState: LoadGroups records it in Access.GroupFileLeftInPlace.
    // A group is inserted next so that the save has something to write and must still fail.
    if (LoadGroups(stored).Ok() || !stored.Access.GroupFileLeftInPlace) return 13;
    stored.Groups->Insert(std::make_unique<TGroupRec>("comp.misc"));
    if (SaveGroupStore(stored).Ok()) return 14;
    return 0;
  });
  if (code == -1) GTEST_SKIP() << "no other user to run as";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(TestFileExists("RAVLOK.BAD"));
  EXPECT_EQ(ReadTestFile(GroupFileName), stored);
}

TEST(GroupStoreTest, AnEarlierKeptCopyIsNeverOverwritten) {
  TTempDir dir;
  WriteTestFile("RAVLOK.BAD", "older damage");
  WriteTestFile(GroupFileName, "new damage");
  TGroupStoreLoad load = LoadGroupStore();
  EXPECT_EQ(load.KeptAs, "RAVLOK.BA1");
  EXPECT_NE(load.Status.Message.find("kept as RAVLOK.BA1"), std::string::npos);
  EXPECT_EQ(ReadTestFile("RAVLOK.BAD"), "older damage");
  EXPECT_EQ(ReadTestFile("RAVLOK.BA1"), "new damage");

  // The extension stays at three characters: up to 9 one digit replaces the last letter, from 10
  // on two digits replace the last two.
  EXPECT_EQ(KeptGroupFileName(9), "RAVLOK.BA9");
  EXPECT_EQ(KeptGroupFileName(10), "RAVLOK.B10");
  EXPECT_EQ(KeptGroupFileName(99), "RAVLOK.B99");
}

TEST(GroupStoreTest, DamagedFileThatCannotBeMovedStaysAndIsNotWrittenOver) {
  TTempDir dir;
  // Every name a damaged file could be kept under is taken, so it cannot be moved without
  // overwriting one of them.
  for (int i = 0; i < KeptGroupFileNames; ++i) WriteTestFile(KeptGroupFileName(i), "taken");
  WriteTestFile(GroupFileName, "damage");
  TGroupStoreLoad load = LoadGroupStore();
  EXPECT_FALSE(load.Status.Ok());
  EXPECT_NE(load.Status.Message.find("left as it is"), std::string::npos) << load.Status.Message;
  EXPECT_TRUE(load.Groups->Empty());
  EXPECT_TRUE(load.LeftInPlace);
  EXPECT_EQ(ReadTestFile(GroupFileName), "damage");

  // The run's saves leave it alone, with groups or without.
  config::TStoredState stored;
  EXPECT_FALSE(LoadGroups(stored).Ok());
  ASSERT_NE(stored.Groups, nullptr);
  // The collection is empty here, which would normally delete the file; the insert below tries the
  // path that would rewrite it. Both must be refused.
  EXPECT_EQ(SaveGroupStore(stored).Message,
            "RAVLOK.GRP was not written: it could not be read at start-up and is kept as it is.");
  stored.Groups->Insert(std::make_unique<TGroupRec>("alt.test"));
  EXPECT_FALSE(SaveGroupStore(stored).Ok());
  EXPECT_EQ(ReadTestFile(GroupFileName), "damage");

  // The next start that finds the file readable may save again.
  WriteTestFile(GroupFileName, EmptyStore);
  // A new state stands for the next run. The refusal belongs to the state that met the damage and
  // is not remembered on disk.
  config::TStoredState next;
  EXPECT_TRUE(LoadGroups(next).Ok());
  EXPECT_FALSE(next.Access.GroupFileLeftInPlace);
  next.Groups->Insert(std::make_unique<TGroupRec>("alt.test"));
  EXPECT_TRUE(SaveGroupStore(next).Ok());
  EXPECT_EQ(Names(*ReadGroupStore(ReadTestFile(GroupFileName)).Groups),
            (std::vector<std::string>{"alt.test"}));
}

std::size_t gAllowed = 0;
ssize_t FailAfterAllowed(int fd, const void* buf, std::size_t count) {
  if (gAllowed == 0) {
    errno = EIO;
    return -1;
  }
  // A short count is a legal result of write: the caller has to come back with the rest, and that
  // call meets the EIO above once the allowance is used up.
  std::size_t n = std::min(count, gAllowed);
  gAllowed -= n;
  return ::write(fd, buf, n);
}

TEST(GroupStoreTest, SaveFailingPartWayKeepsThePreviousFile) {
  TTempDir dir;
  const std::string previous = ThreeGroupFile();
  WriteTestFile(GroupFileName, previous);
  TGroupCollection groups;
  for (const char* name : {"a", "b", "c", "d"}) groups.Insert(std::make_unique<TGroupRec>(name));
  // Four groups with one-letter names take 8 + 4 * 164 + 1 = 665 bytes, so the failure comes after
  // 200 of them, inside the second record.
  gAllowed = 200;
  sys::SetAtomicWriteFunction(&FailAfterAllowed);
  TStoreStatus status = SaveGroupStore(groups);
  // Taken out before the checks, so that no later save in this process runs into the failing
  // function.
  sys::SetAtomicWriteFunction(nullptr);
  EXPECT_FALSE(status.Ok());
  EXPECT_EQ(status.Message, "Could not write RAVLOK.GRP: Input/output error.");
  EXPECT_EQ(ReadTestFile(GroupFileName), previous);
  // The partly written temporary file must be removed as well, not only kept apart from the real
  // one.
  EXPECT_FALSE(TestFileExists(sys::AtomicTempName(GroupFileName, 0)));
}

TEST(GroupStoreTest, StoreThatCannotBeWrittenIsReportedNotCut) {
  TGroupCollection groups;
  // The length is stored in one byte, where 256 would become 0. The writer reports this and does
  // not shorten the name.
  groups.Insert(std::make_unique<TGroupRec>(std::string(256, 'x')));
  TGroupStoreBytes bytes = WriteGroupStore(groups);
  EXPECT_FALSE(bytes.Status.Ok());
  EXPECT_EQ(bytes.Status.Message, "Could not write RAVLOK.GRP: a text is longer than 255 characters.");
}

TEST(StoredStateTest, StoredGroupsLoadAndSave) {
  TTempDir dir;
  WriteTestFile(GroupFileName, OneGroupFile("alt.test"));
  config::TStoredState stored;
  // No collection is different from an empty one: here the file stays, while saving an empty
  // collection deletes it.
  EXPECT_TRUE(config::SaveGroupStore(stored).Ok());  // no collection yet: nothing written
  EXPECT_EQ(ReadTestFile(GroupFileName), OneGroupFile("alt.test"));
  ASSERT_TRUE(config::LoadGroups(stored).Ok());
  ASSERT_NE(stored.Groups, nullptr);
  EXPECT_EQ(stored.Groups->Count(), 1);
  // It differs from the stored name only by case, so it is a second group, and it sorts first
  // because A has a lower code than a.
  stored.Groups->Insert(std::make_unique<TGroupRec>("Alt.test"));
  ASSERT_TRUE(config::SaveGroupStore(stored).Ok());
  TGroupStoreRead back = ReadGroupStore(ReadTestFile(GroupFileName));
  ASSERT_NE(back.Groups, nullptr);
  EXPECT_EQ(Names(*back.Groups), (std::vector<std::string>{"Alt.test", "alt.test"}));
}

}  // namespace
