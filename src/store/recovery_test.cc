#include "store/recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/skeleton_files.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using std::chrono::milliseconds;
using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

// Skeleton 7 with every byte value somewhere in its records (line ends too), and names 3 and
// 20 changed, with blanks, a comma and control codes as a names line may hold them.
RecoveryContents SampleWork() {
  RecoveryContents work;
  work.number = 7;
  for (int i = 0; i < 2000; ++i) work.records += static_cast<char>(i % 256);
  work.names[2] = "Order, 2026 ";
  work.names[19] = "\x01 odd \x7f";
  work.pid = 4242;
  work.time = 1798200000;
  return work;
}

TEST(RecoveryFileTest, WhatIsWrittenReadsBackAndAnythingElseIsRefused) {
  for (RecoveryContents work : {SampleWork(), [] {
         RecoveryContents namesOnly = SampleWork();
         namesOnly.number = 0;
         namesOnly.records.clear();
         return namesOnly;
       }()}) {
    RecoveryContents read;
    ASSERT_FALSE(ParseRecoveryFile(FormatRecoveryFile(work), read));
    EXPECT_EQ(work.number, read.number);
    EXPECT_EQ(work.records, read.records);
    EXPECT_EQ(work.names, read.names);
    EXPECT_EQ(4242, read.pid);
    EXPECT_EQ(1798200000, read.time);
  }

  std::string good = FormatRecoveryFile(SampleWork());
  std::string flipped = good;
  flipped[good.size() / 2] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    std::string cause;
  } cases[] = {
      {"another program's file", "hello\n", "Not a recovery file of keyform"},
      {"empty", "", "Not a recovery file of keyform"},
      {"one byte changed", flipped, "Damaged (its checksum does not match)"},
      {"cut short", good.substr(0, good.size() - 30), "Damaged (its checksum does not match)"},
      {"without its checksum", good.substr(0, good.rfind("sum ")),
       "Damaged (its checksum does not match)"},
  };
  for (const Case& c : cases) {
    RecoveryContents read;
    std::optional<FileError> error = ParseRecoveryFile(c.bytes, read);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ("SKELETON.keyform-recover", error->fileName) << c.what;
    EXPECT_EQ(c.cause, error->cause) << c.what;
  }
}

// The keeper on a clock the test moves: the first change is written at once, later ones a
// second after the last write, a look that finds nothing new writes nothing, and work that
// matches the files again takes the file away.
TEST(RecoveryKeeperTest, WritesAtMostOnceASecondAndNoLaterThanASecondAfterAChange) {
  TempDirectory directory;
  std::filesystem::path file = directory / "SKELETON.keyform-recover";
  Store store;
  store.number = 2;
  store.firstRecord = 26;
  store.lastRecord = 50;
  store.loaded = true;
  RecoveryKeeper keeper;
  keeper.active = true;
  NoteNamesOnDisk(keeper, store);
  NoteSkeletonOnDisk(keeper, store);
  auto keep = [&](long now) {
    return KeepRecovery(keeper, store, FileDirectory{directory.path(), -1, {}}, milliseconds(now), 1798200000 + now / 1000,
                        false);
  };
  auto keptRows = [&] {
    FoundRecovery found = ReadRecoveryFile(FileDirectory{directory.path(), -1, {}});
    return found.present && !found.error ? found.contents.records.substr(0, 3) : "none";
  };

  EXPECT_FALSE(keep(0));
  EXPECT_EQ("none", keptRows()) << "nothing changed, nothing written";
  store.rows[0][0] = 'a';
  EXPECT_FALSE(keep(100));
  EXPECT_EQ("a  ", keptRows());
  store.rows[0][1] = 'b';
  keep(400);
  keep(1099);
  EXPECT_EQ("a  ", keptRows()) << "within a second of the last write";
  EXPECT_TRUE(keeper.due);
  EXPECT_EQ(milliseconds(1100), keeper.dueAt);
  keep(1100);
  EXPECT_EQ("ab ", keptRows());
  ino_t written = test::Inode(file);
  keep(5000);
  EXPECT_EQ(written, test::Inode(file)) << "a look without a change rewrote the file";

  store.names[4] = "Typed";
  keep(6000);
  EXPECT_EQ("Typed", ReadRecoveryFile(FileDirectory{directory.path(), -1, {}}).contents.names[4].value_or("none"));
  store.rows[0].replace(0, 2, "  ");
  store.names[4] = keeper.diskNames[4];
  keep(7000);
  EXPECT_FALSE(std::filesystem::exists(file)) << "work that matches the files keeps no copy";

  // A failure is told once; a write that succeeds again lets the next one be told.
  std::filesystem::path gone = directory / "gone";
  store.rows[5][5] = 'x';
  auto keepIn = [&](long now) {
    return KeepRecovery(keeper, store, FileDirectory{gone, -1, {}}, milliseconds(now), 0, true);
  };
  std::optional<FileError> first = keepIn(8000);
  ASSERT_TRUE(first);
  EXPECT_EQ("SKELETON.keyform-recover", first->fileName);
  store.rows[5][6] = 'y';
  EXPECT_FALSE(keepIn(9000));
  std::filesystem::create_directory(gone);
  EXPECT_FALSE(keepIn(10000));
  EXPECT_TRUE(std::filesystem::exists(gone / "SKELETON.keyform-recover"));
  std::filesystem::remove_all(gone);
  store.rows[5][7] = 'z';
  EXPECT_TRUE(keepIn(11000));
}

TEST(RecoveryFileTest, RestoringWritesTheKeptRecordsAndNamesAndNothingElse) {
  TempDirectory directory;
  const std::string data = test::NumberedRecords("abc");
  const std::string names = FormatNamesFile(DefaultNames());
  WriteFile(directory / "SKELETON.DAT", data);
  WriteFile(directory / "SKELETON.MNU", names);
  RecoveryContents work = SampleWork();
  ASSERT_FALSE(RestoreRecovery(work, FileDirectory{directory.path(), -1, {}}));

  std::string expectedData = data;
  expectedData.replace(6 * 2000, 2000, work.records);
  EXPECT_EQ(expectedData, ReadFile(directory / "SKELETON.DAT"));
  std::array<std::string, kSkeletons> expectedNames = DefaultNames();
  expectedNames[2] = *work.names[2];
  expectedNames[19] = *work.names[19];
  EXPECT_EQ(FormatNamesFile(expectedNames), ReadFile(directory / "SKELETON.MNU"));

  // Nothing to write over: the missing file is named and nothing is created.
  TempDirectory empty;
  std::optional<FileError> error = RestoreRecovery(work, FileDirectory{empty.path(), -1, {}});
  ASSERT_TRUE(error);
  EXPECT_EQ("SKELETON.DAT", error->fileName);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

}  // namespace
}  // namespace keyform
