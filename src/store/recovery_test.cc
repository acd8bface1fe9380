#include "store/recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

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
  // 2000 bytes are 25 records of 80. The values wrap after 256, so CR, LF, 26 and zero bytes all
  // occur in the records and none of them may act as a delimiter when the file is read back.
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
      {"a newer version", "keyform recovery file 3\npid 1\n",
       "Kept by a newer keyform, which this one cannot read"},
      {"an older version, damaged", "keyform recovery file 1\npid 1\n",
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

// What an older keyform kept, before the file said whose work it is and for which catalogue.
std::string OlderRecoveryFile() {
  return "keyform recovery file 1\npid 77\ntime 1798200000\nskeleton 2\nname 3 5\nHello\nrecords 2000\n" +
         std::string(2000, 'x') + "\nsum 0938edbe71b7a5b3\n";
}

// Such a file is still work to restore: it is read where it stands when its owner runs keyform,
// and refused, left as it is, when it belongs to someone else.
TEST(RecoveryFileTest, AnOlderKeyformsFileIsReadForItsOwnerOnly) {
  RecoveryContents parsed;
  ASSERT_FALSE(ParseRecoveryFile(OlderRecoveryFile(), parsed));
  EXPECT_TRUE(parsed.older);
  EXPECT_EQ(2, parsed.number);
  EXPECT_EQ(std::string(2000, 'x'), parsed.records);
  EXPECT_EQ(std::optional<std::string>("Hello"), parsed.names[2]);
  EXPECT_EQ(77, parsed.pid);

  TempDirectory directory;
  std::filesystem::path file = directory / "SKELETON.keyform-recover";
  WriteFile(file, OlderRecoveryFile());
  FoundRecovery found = ReadRecoveryFile(FileDirectory{directory.path(), -1, {}});
  ASSERT_TRUE(found.present);
  ASSERT_FALSE(found.error) << found.error->cause;
  EXPECT_EQ(::getuid(), found.contents.uid);
  EXPECT_FALSE(found.contents.user.empty());
  EXPECT_TRUE(found.file.known);

  if (::geteuid() == 0) {
    ASSERT_EQ(0, ::chown(file.c_str(), 4711, 4711));
    found = ReadRecoveryFile(FileDirectory{directory.path(), -1, {}});
    ASSERT_TRUE(found.error);
    EXPECT_EQ("Kept by an older keyform, which did not record whose work it is, and it belongs to "
              "user 4711",
              found.error->cause);
    EXPECT_EQ(OlderRecoveryFile(), ReadFile(file));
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

  // Every failed try is told, until a write succeeds.
  std::filesystem::path gone = directory / "gone";
  store.rows[5][5] = 'x';
  auto keepIn = [&](long now) {
    return KeepRecovery(keeper, store, FileDirectory{gone, -1, {}}, milliseconds(now), 0, true);
  };
  std::optional<FileError> first = keepIn(8000);
  ASSERT_TRUE(first);
  EXPECT_EQ("SKELETON.keyform-recover", first->fileName);
  store.rows[5][6] = 'y';
  EXPECT_TRUE(keepIn(9000)) << "a second failure was kept quiet";
  std::filesystem::create_directory(gone);
  EXPECT_FALSE(keepIn(10000));
  EXPECT_TRUE(std::filesystem::exists(gone / "SKELETON.keyform-recover"));
  std::filesystem::remove_all(gone);
  store.rows[5][7] = 'z';
  EXPECT_TRUE(keepIn(11000));
}

// A crafted file with a sound checksum whose name would end a line of SKELETON.MNU, or the
// file itself, when restored.
TEST(RecoveryFileTest, ANameThatWouldBreakTheNamesFileIsDamage) {
  for (const char* name : {"Two\rlines", "Two\nlines", "Ends\x1ahere"}) {
    RecoveryContents work = SampleWork();
    work.names[0] = name;
    RecoveryContents read;
    std::optional<FileError> error = ParseRecoveryFile(FormatRecoveryFile(work), read);
    ASSERT_TRUE(error) << name;
    EXPECT_EQ("Damaged (a name holds a line end or an end-of-file byte)", error->cause);
  }
}

// The file read back at a start is the work of this user for this catalogue, in a file of
// its own: whatever else stands at the name is refused, saying what it is.
TEST(RecoveryFileTest, OnlyTheUsersOwnFileOfThisCatalogueIsReadBack) {
  TempDirectory top;
  std::filesystem::path here = top / "here";
  std::filesystem::path elsewhere = top / "elsewhere";
  std::filesystem::create_directories(here);
  std::filesystem::create_directories(elsewhere);
  RecoveryContents work = SampleWork();
  StampRecovery(work, FileDirectory{here, -1, {}});
  const std::string good = FormatRecoveryFile(work);
  RecoveryContents foreign = SampleWork();
  StampRecovery(foreign, FileDirectory{elsewhere, -1, {}});
  const std::filesystem::path file = here / "SKELETON.keyform-recover";
  WriteFile(top / "notes.txt", good);
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string cause;  // "": read back
  } cases[] = {
      {"its own", [&] { WriteFile(file, good); }, ""},
      {"a copy from another catalogue", [&] { WriteFile(file, FormatRecoveryFile(foreign)); },
       "It keeps work for the catalogue in " + elsewhere.string() + ", not this one"},
      {"a symbolic link to a good file", [&] { std::filesystem::create_symlink(top / "notes.txt", file); },
       "A symbolic link, not a file of keyform's own"},
      {"a dangling link", [&] { std::filesystem::create_symlink(top / "nowhere", file); },
       "A symbolic link, not a file of keyform's own"},
      {"a hard link", [&] { std::filesystem::create_hard_link(top / "notes.txt", file); },
       "A hard link, not a file of keyform's own"},
      {"a FIFO", [&] { ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600)); },
       "A FIFO, not a file of keyform's own"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    c.plant();
    FoundRecovery found = ReadRecoveryFile(FileDirectory{here, -1, {}});
    EXPECT_TRUE(found.present) << c.what;
    EXPECT_EQ(c.cause, found.error ? found.error->cause : "") << c.what;
    EXPECT_EQ(c.cause.empty(), found.file.known) << c.what;
  }
  EXPECT_EQ(good, ReadFile(top / "notes.txt"));
  if (::geteuid() == 0) {
    // Another user's file saying it is root's work.
    std::filesystem::remove(file);
    WriteFile(file, good);
    ASSERT_EQ(0, ::chown(file.c_str(), 65534, 65534));
    FoundRecovery found = ReadRecoveryFile(FileDirectory{here, -1, {}});
    ASSERT_TRUE(found.error);
    EXPECT_EQ("It says it is the work of root but belongs to user 65534", found.error->cause);
  }
}

// Skeleton `number` loaded as the files hold it, with the keeper watching it.
void StartKeeping(Store& store, RecoveryKeeper& keeper, int number) {
  SetSkeletonNumber(store, number);
  store.loaded = true;
  keeper.active = true;
  NoteNamesOnDisk(keeper, store);
  NoteSkeletonOnDisk(keeper, store);
}

// Between two writes something else is put at the name: the next write and the removal at the
// end refuse it, say what it is, and leave it and whatever it leads to as they are.
TEST(RecoveryKeeperTest, WhatIsPutAtTheNameIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    bool beforeFirstWrite;
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& target)> plant;
    std::string kind;
  } cases[] = {
      {"a link to the user's notes", false,
       [](auto& file, auto& target) { std::filesystem::create_symlink(target, file); }, "A symbolic link"},
      {"a dangling link", false,
       [](auto& file, auto& target) { std::filesystem::create_symlink(target.parent_path() / "new.txt", file); },
       "A symbolic link"},
      {"a hard link of the notes", false,
       [](auto& file, auto& target) { std::filesystem::create_hard_link(target, file); },
       "A hard link"},
      {"a FIFO", false, [](auto& file, auto&) { ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600)); }, "A FIFO"},
      {"another file", false, [](auto& file, auto&) { WriteFile(file, "someone's\n"); },
       "Another file"},
      {"a link before the first write", true,
       [](auto& file, auto& target) { std::filesystem::create_symlink(target, file); }, "A symbolic link"},
  };
  for (const Case& c : cases) {
    TempDirectory top;
    std::filesystem::path catalogue = top / "catalogue";
    std::filesystem::create_directory(catalogue);
    std::filesystem::path file = catalogue / "SKELETON.keyform-recover";
    std::filesystem::path notes = top / "notes.txt";
    WriteFile(notes, "my notes\n");
    FileDirectory directory{catalogue, -1, {}};
    Store store;
    RecoveryKeeper keeper;
    StartKeeping(store, keeper, 2);
    store.rows[0][0] = 'a';
    if (!c.beforeFirstWrite) {
      ASSERT_FALSE(KeepRecovery(keeper, store, directory, milliseconds(0), 0, true)) << c.what;
      std::filesystem::remove(file);
    }
    c.plant(file, notes);
    struct stat planted {};
    ASSERT_EQ(0, ::lstat(file.c_str(), &planted));
    store.rows[0][1] = 'b';
    std::optional<FileError> error = KeepRecovery(keeper, store, directory, milliseconds(2000), 0, true);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ("SKELETON.keyform-recover: cannot write: " + c.kind + " is there; left alone",
              FileErrorReport(*error))
        << c.what;
    // The work is saved: the end of the copy removes only a file of its own.
    NoteSkeletonOnDisk(keeper, store);
    std::optional<FileError> removal = KeepRecovery(keeper, store, directory, milliseconds(4000), 0, true);
    if (keeper.everWritten && !c.beforeFirstWrite) {
      ASSERT_TRUE(removal) << c.what;
      EXPECT_EQ("SKELETON.keyform-recover: cannot remove: " + c.kind + " is there; left alone",
                FileErrorReport(*removal))
          << c.what;
    }
    struct stat after {};
    ASSERT_EQ(0, ::lstat(file.c_str(), &after)) << c.what << ": removed";
    EXPECT_EQ(planted.st_ino, after.st_ino) << c.what;
    EXPECT_EQ("my notes\n", ReadFile(notes)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(top / "new.txt")) << c.what;
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(top.path()), {})) << c.what;
  }
}

// The copy is readable by whoever may read the skeletons, whatever the umask says: the mode and
// group of SKELETON.DAT.
TEST(RecoveryKeeperTest, TheFileTakesTheCataloguesModeAndGroup) {
  TempDirectory directory;
  WriteFile(directory / "SKELETON.DAT", std::string(kDataFileSize, ' '));
  gid_t group = ::geteuid() == 0 ? 4711 : ::getegid();
  ASSERT_EQ(0, ::chown((directory / "SKELETON.DAT").c_str(), static_cast<uid_t>(-1), group));
  ASSERT_EQ(0, ::chmod((directory / "SKELETON.DAT").c_str(), 0664));
  Store store;
  RecoveryKeeper keeper;
  StartKeeping(store, keeper, 1);
  store.rows[3][3] = 'q';
  mode_t mask = ::umask(077);
  std::optional<FileError> error =
      KeepRecovery(keeper, store, FileDirectory{directory.path(), -1, {}}, milliseconds(0), 0, true);
  ::umask(mask);
  ASSERT_FALSE(error);
  struct stat status {};
  ASSERT_EQ(0, ::stat((directory / "SKELETON.keyform-recover").c_str(), &status));
  EXPECT_EQ(0664u, status.st_mode & 07777);
  EXPECT_EQ(group, status.st_gid);
}

TEST(RecoveryFileTest, RestoringWritesTheKeptRecordsAndNamesAndNothingElse) {
  TempDirectory directory;
  const std::string data = test::NumberedRecords("abc");
  const std::string names = FormatNamesFile(DefaultNames());
  WriteFile(directory / "SKELETON.DAT", data);
  WriteFile(directory / "SKELETON.MNU", names);
  RecoveryContents work = SampleWork();
  bool recordsWritten = false;
  ASSERT_FALSE(RestoreRecovery(work, FileDirectory{directory.path(), -1, {}}, recordsWritten));
  EXPECT_TRUE(recordsWritten);

  std::string expectedData = data;
  expectedData.replace(6 * 2000, 2000, work.records);
  EXPECT_EQ(expectedData, ReadFile(directory / "SKELETON.DAT"));
  std::array<std::string, kSkeletons> expectedNames = DefaultNames();
  expectedNames[2] = *work.names[2];
  expectedNames[19] = *work.names[19];
  EXPECT_EQ(FormatNamesFile(expectedNames), ReadFile(directory / "SKELETON.MNU"));

  // Nothing to write over: the missing file is named and nothing is created.
  TempDirectory empty;
  std::optional<FileError> error = RestoreRecovery(work, FileDirectory{empty.path(), -1, {}}, recordsWritten);
  EXPECT_FALSE(recordsWritten);
  ASSERT_TRUE(error);
  EXPECT_EQ("SKELETON.DAT", error->fileName);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

}  // namespace
}  // namespace keyform
