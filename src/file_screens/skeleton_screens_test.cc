/*
 * Runs the skeleton procedures and the store functions under them against real files in temporary
 * directories, then compares the bytes on disk, the store's fields and the screen. An empty
 * optional is success, so ASSERT_FALSE around a procedure asks that it work and ASSERT_TRUE that
 * it fail. The pattern data gives every record its own text, which shows both a record read from
 * the wrong place and a neighbour overwritten by a save. Checks that need a file size limit or an
 * ordinary user's rights run apart and bring back one exit code or one string.
 */
#include "file_screens/skeleton_screens.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "console/console.h"
#include "field/field.h"
#include "store/skeleton_files.h"
#include "test/ordinary_user.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

// Twenty lines of 12 characters, a number and CR LF, then one end mark. The numbers take 9 + 22 =
// 31 digits, so the whole is 20 * 14 + 31 + 1 = 312 bytes.
std::string DefaultNamesBytes() {
  std::string bytes;
  for (int n = 1; n <= 20; ++n) bytes += "MENU ENTRY  " + std::to_string(n) + "\r\n";
  return bytes + '\x1a';
}

// Record r (1 to 500) holds its own number and a letter that changes with every record, so a
// record that lands in the wrong place shows.
std::string PatternRecord(int record) {
  // The letter comes round again after 26 records, but the number in front still tells them apart:
  // record 1 is filled with B, record 26 with A and record 27 with B again. The longest prefix,
  // "record 500 ", is 11 characters, so the resize to 80 only adds and never cuts.
  std::string text = "record " + std::to_string(record) + " ";
  text.resize(80, static_cast<char>('A' + record % 26));
  return text;
}

// The records alone make 500 * 80 = 40,000 bytes. The filler follows them, so 64 bytes of it give
// a file of 40,064.
std::string PatternData(std::string_view filler = "") {
  std::string bytes;
  for (int r = 1; r <= 500; ++r) bytes += PatternRecord(r);
  return bytes + std::string(filler);
}

std::string Row24(const Program& program) { return RowText(program.console.screen, 24); }

TEST(SkeletonFilesTest, FirstUseCreatesBothFilesAndShowsTheCounterInBlack) {
  TempDirectory directory;
  auto program = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(PrepareSkeletonFiles(*program));

  std::string names = ReadFile(directory / "SKELETON.MNU");
  EXPECT_EQ(DefaultNamesBytes(), names);
  EXPECT_EQ(312u, names.size());
  EXPECT_EQ("MENU ENTRY  20\r\n\x1a", names.substr(names.size() - 17));
  // A new data file is 500 records of 80 blanks with no line ends and no end mark.
  EXPECT_EQ(std::string(40000, ' '), ReadFile(directory / "SKELETON.DAT"));

  const Screen& screen = program->console.screen;
  EXPECT_EQ("Initializing Files ...", Row24(*program).substr(0, 22)) << ScreenDump(screen);
  // The counter prints each number at the same place, row 10 from column 1, so only the last one
  // is left to be seen here.
  EXPECT_EQ(" 500 ", RowText(screen, 10).substr(0, 5));
  for (int column = 1; column <= 5; ++column) {
    // Foreground and background are both 0: the digits are in the screen's cells but cannot be
    // seen, which is why the text and the attribute are checked separately.
    EXPECT_EQ(MakeAttribute(0, 0), CellAt(screen, 10, column).attribute) << column;
  }
  EXPECT_NE(0, program->field.faultLine);
}

TEST(SkeletonFilesTest, SecondStartChangesNothingAndShowsNothing) {
  TempDirectory directory;
  // Both files carry filler after their content: 312 % 128 is 56, so 72 more end marks bring the
  // names to 384 bytes, and 64 zero bytes follow the records. The comparisons below take in the
  // filler, so a start that trimmed or rewrote either file would fail.
  std::string names = DefaultNamesBytes() + std::string(128 - 312 % 128, '\x1a');
  std::string data = PatternData(std::string(64, '\0'));
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", data);
  auto program = test::MakeProgram(directory.path(), "");
  Screen before = program->console.screen;

  ASSERT_FALSE(PrepareSkeletonFiles(*program));
  EXPECT_EQ(before, program->console.screen);
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
  // The fault line is set only when a file is missing, so it still has its starting value.
  EXPECT_EQ(0, program->field.faultLine);
}

TEST(SkeletonFilesTest, OnlyTheMissingFileIsCreated) {
  // The contents differ from what set-up would write, so a file made anew in place of the user's
  // would show.
  std::string userNames = FormatNamesFile(BlankTexts<20>(3));
  std::string userData = PatternData();
  struct Case {
    const char* missing;
    bool counterShown;
  } cases[] = {{"SKELETON.MNU", false}, {"SKELETON.DAT", true}};
  for (const Case& c : cases) {
    TempDirectory directory;
    if (std::string(c.missing) != "SKELETON.MNU") WriteFile(directory / "SKELETON.MNU", userNames);
    if (std::string(c.missing) != "SKELETON.DAT") WriteFile(directory / "SKELETON.DAT", userData);
    auto program = test::MakeProgram(directory.path(), "");
    ASSERT_FALSE(PrepareSkeletonFiles(*program)) << c.missing;

    // Exactly one file is absent in each case: that one must have its default content, and the
    // other must still hold the user's bytes.
    bool namesMade = std::string(c.missing) == "SKELETON.MNU";
    EXPECT_EQ(namesMade ? DefaultNamesBytes() : userNames, ReadFile(directory / "SKELETON.MNU"));
    EXPECT_EQ(namesMade ? userData : std::string(40000, ' '),
              ReadFile(directory / "SKELETON.DAT"));
    EXPECT_EQ("Initializing Files ...", Row24(*program).substr(0, 22)) << c.missing;
    // Two truth values are compared, so the case where only the names are missing also demands
    // that no counter appears: the procedure returns before the counter when the data file is
    // there.
    EXPECT_EQ(c.counterShown, RowText(program->console.screen, 10).substr(0, 5) == " 500 ")
        << c.missing;
  }
}

TEST(SkeletonFilesTest, ATestOpenThatFailsForAnotherReasonStopsWithoutSetUp) {
  {
    TempDirectory directory;
    // A directory under the file's name exists but cannot be read, so it counts as an error and
    // not as a missing file. The data file really is missing here, yet it must not be made,
    // because the error returns before either file is created.
    std::filesystem::create_directory(directory / "SKELETON.MNU");
    auto program = test::MakeProgram(directory.path(), "");
    std::optional<FileError> error = PrepareSkeletonFiles(*program);
    ASSERT_TRUE(error);
    EXPECT_EQ("SKELETON.MNU", error->fileName);
    EXPECT_EQ("SKELETON.MNU: cannot read: Is a directory", FileErrorReport(*error));
    EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.DAT"));
  }
  {
    // A file its user may not read is not first use either (as nobody: root reads anything).
    TempDirectory directory;
    WriteFile(directory / "SKELETON.MNU", DefaultNamesBytes());
    WriteFile(directory / "SKELETON.DAT", "x");
    // The mode is taken away only around the call and given back inside the lambda; without that,
    // the ReadFile below could not open the file when the test is not run by root.
    std::string outcome = test::OutcomeAsOrdinaryUser(directory.path(), [&] {
      ::chmod((directory / "SKELETON.DAT").c_str(), 0);
      auto program = test::MakeProgram(directory.path(), "");
      std::optional<FileError> error = PrepareSkeletonFiles(*program);
      ::chmod((directory / "SKELETON.DAT").c_str(), 0600);
      return error ? error->fileName : std::string("no error");
    });
    EXPECT_EQ("SKELETON.DAT", outcome);
    EXPECT_EQ("x", ReadFile(directory / "SKELETON.DAT"));
  }
}

TEST(SkeletonFilesTest, NamesFileReading) {
  // Lines N1 to N19, one short of a full file. The last of them, "N19" with CR LF, is 5
  // characters, so cutting 5 from the end leaves 18 lines and room for two others.
  std::string nineteen;
  for (int n = 1; n <= 19; ++n) nineteen += "N" + std::to_string(n) + "\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    // The first and last names are enough to catch a miscount, since a line lost or split in
    // between shifts the twentieth. The line of 300 characters becomes names of 255 and 45, and
    // with the 18 lines after them the twentieth is N18.
    std::string name1, name20;
  } cases[] = {
      {"commas, quotes and outer blanks belong to the name",
       "  Invoices, 1989 \r\n" + nineteen.substr(0, nineteen.size() - 5) + "\"x\"\r\n\x1a",
       true, "  Invoices, 1989 ", "\"x\""},
      {"filler after the mark is not read",
       nineteen + "last\r\n\x1a" + "junk\r\nmore\r\n", true, "N1", "last"},
      {"the last line may end at the mark without CR LF", nineteen + "last\x1a", true, "N1", "last"},
      {"or at the end of the file", nineteen + "last", true, "N1", "last"},
      {"an empty line is an empty name", "\r\n" + nineteen, true, "", "N19"},
      {"a line of 300 characters is read as two",
       std::string(300, 'L') + "\r\n" + nineteen.substr(0, nineteen.size() - 5), true,
       std::string(255, 'L'), "N18"},
      {"LF alone ends the lines where the file holds no CR",
       std::string("one\ntwo\n") + std::string(18, '\n') + "\x1a", true, "one", ""},
      {"a CR anywhere keeps LF inside a name", "a\nb\r\n" + nineteen, true, "a\nb", "N19"},
      {"nineteen lines", nineteen + "\x1a", false, "", ""},
      {"nineteen LF lines", std::string(19, '\n'), false, "", ""},
      {"twenty lines, the mark first", "\x1a" + nineteen + "x\r\n", false, "", ""},
  };
  for (const Case& c : cases) {
    std::array<std::string, 20> names;
    std::optional<FileError> error = ParseNamesFile(c.bytes, names);
    ASSERT_EQ(c.ok, !error) << c.what;
    // A refused file is checked only for the file name in its error; what the array holds after a
    // failure is not tested.
    if (!c.ok) {
      EXPECT_EQ("SKELETON.MNU", error->fileName) << c.what;
      continue;
    }
    EXPECT_EQ(c.name1, names[0]) << c.what;
    EXPECT_EQ(c.name20, names[19]) << c.what;
  }
}

TEST(SkeletonFilesTest, NamesRoundTripThroughTheFile) {
  TempDirectory directory;
  auto program = test::MakeProgram(directory.path(), "");
  // Set-up makes the default file first, so the write further down has an existing file to
  // replace.
  ASSERT_FALSE(PrepareSkeletonFiles(*program));
  std::array<std::string, 20> names = DefaultNames();
  // These names try what a reader could easily spoil: a comma, blanks at both ends, and 255
  // characters, the longest line that is still read as one name.
  names[0] = "Accounts, 1989";
  names[6] = "  leading and trailing  ";
  names[19] = std::string(255, 'x');
  program->store.names = names;
  ASSERT_FALSE(WriteSkeletonNames(program->store, program->directory));
  EXPECT_EQ(FormatNamesFile(names), ReadFile(directory / "SKELETON.MNU"));

  // A second program has a store of its own, so the changed names can reach it only through the
  // file.
  auto second = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(ReadSkeletonNames(*second));
  EXPECT_EQ(names, second->store.names);
  EXPECT_EQ("Reading Skeleton Menu ...", Row24(*second).substr(0, 25));
}

TEST(SkeletonFilesTest, ColourRecordReadings) {
  for (const test::ColourReading& c : test::kColourReadings) {
    Store store;
    store.colourRecord = c.record + std::string(74, ' ');
    // All three colours start at 9, so one that the call does not set is told apart from one that
    // it sets to 0.
    store.foreground = store.background = store.border = 9;
    SetColoursFromRecord(store);
    EXPECT_EQ(c.foreground, store.foreground) << '"' << c.record << '"';
    EXPECT_EQ(c.background, store.background) << '"' << c.record << '"';
    EXPECT_EQ(c.border, store.border) << '"' << c.record << '"';
  }
}

TEST(SkeletonFilesTest, LoadingSkeleton20ReadsRecords476To500Only) {
  TempDirectory directory;
  std::string data = PatternData(std::string(64, '\x1a'));
  // Record 500 starts at byte 499 * 80 = 39,920. The six characters take the place of the word
  // "record", so the record keeps its 80 bytes and nothing after it moves. As the last of skeleton
  // 20's records it is the colour record, read below as 14, 1 and 0.
  data.replace(499 * 80, 6, "14 1 0");
  WriteFile(directory / "SKELETON.DAT", data);
  auto program = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(LoadSkeleton(*program, 20));

  const Store& store = program->store;
  EXPECT_EQ(20, store.number);
  // Skeleton n has records (n - 1) * 25 + 1 to n * 25, which for 20 is 476 to 500: 24 rows and
  // then the colour record.
  EXPECT_EQ(476, store.firstRecord);
  EXPECT_EQ(500, store.lastRecord);
  for (int k = 1; k <= 24; ++k) EXPECT_EQ(PatternRecord(475 + k), store.rows[k - 1]) << k;
  EXPECT_EQ("14 1 0", store.colourRecord.substr(0, 6));
  EXPECT_EQ(80u, store.colourRecord.size());
  EXPECT_EQ(14, store.foreground);
  EXPECT_EQ(1, store.background);
  EXPECT_EQ(0, store.border);
  EXPECT_TRUE(store.loaded);
  EXPECT_EQ("Reading Skeleton from disk ...", Row24(*program).substr(0, 30));
}

TEST(SkeletonFilesTest, SavingWrites25RecordsAndLeavesTheRestAndTheFillerAlone) {
  TempDirectory directory;
  std::string data = PatternData(std::string(64, '\x1a'));
  WriteFile(directory / "SKELETON.DAT", data);
  auto program = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(LoadSkeleton(*program, 3));
  Store& store = program->store;
  // Row k is filled with one letter, from a in the first to x in the last, so swapped rows would
  // show in the saved file.
  for (int k = 0; k < 24; ++k) store.rows[k] = std::string(80, static_cast<char>('a' + k));
  store.rows[23].resize(79);  // row 24 cut to 79 characters
  store.colourRecord = " 7 1 4" + std::string(74, ' ');

  ASSERT_FALSE(SaveSkeleton(*program));
  EXPECT_EQ("Saving Skeleton to disk ...", Row24(*program).substr(0, 27));
  std::string saved = ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(data.size(), saved.size());
  // Skeleton 3 owns records 51 to 75, bytes 4,000 to 5,999. The bytes before and after that
  // stretch, the 64 of filler included, must be as they were.
  EXPECT_EQ(data.substr(0, 50 * 80), saved.substr(0, 50 * 80));
  EXPECT_EQ(data.substr(75 * 80), saved.substr(75 * 80));
  for (int k = 0; k < 23; ++k) {
    EXPECT_EQ(std::string(80, static_cast<char>('a' + k)), saved.substr((50 + k) * 80, 80));
  }
  // The row of 79 characters is filled with a blank to a whole record. Written at 79 it would pull
  // the colour record one byte forward.
  EXPECT_EQ(std::string(79, 'x') + ' ', saved.substr(73 * 80, 80));
  EXPECT_EQ(store.colourRecord, saved.substr(74 * 80, 80));
}

TEST(SkeletonFilesTest, Row24KeepsItsLengthWhenLoaded) {
  TempDirectory directory;
  std::string data = PatternData();
  WriteFile(directory / "SKELETON.DAT", data);
  for (size_t length : {80u, 79u}) {
    auto program = test::MakeProgram(directory.path(), "");
    // The row's length before the load decides how much of the record it takes: at 79 the record's
    // last character is dropped, and the row does not grow back to 80.
    program->store.rows[23].resize(length, ' ');
    ASSERT_FALSE(LoadSkeleton(*program, 1));
    EXPECT_EQ(PatternRecord(24).substr(0, length), program->store.rows[23]);
  }

  // A row 24 saved with 79 characters loads, in a later run, with a blank 80th character.
  auto cut = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(LoadSkeleton(*cut, 1));
  cut->store.rows[23] = std::string(79, 'z');
  ASSERT_FALSE(SaveSkeleton(*cut));
  // The blank was added by the save, so it is part of the record by now, and a new program, whose
  // row 24 has 80 characters, reads it like any other.
  auto later = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(LoadSkeleton(*later, 1));
  EXPECT_EQ(std::string(79, 'z') + ' ', later->store.rows[23]);
}

TEST(SkeletonFilesTest, AShortDataFileIsAnErrorAndIsLeftAlone) {
  TempDirectory directory;
  // One byte is missing at the far end. Skeleton 1 needs only the first 2,000 bytes, yet the load
  // must fail: the length of the whole file counts, not just the part asked for.
  std::string data = PatternData().substr(0, 39999);
  WriteFile(directory / "SKELETON.DAT", data);
  auto program = test::MakeProgram(directory.path(), "");
  std::optional<FileError> error = LoadSkeleton(*program, 1);
  ASSERT_TRUE(error);
  EXPECT_EQ("SKELETON.DAT", error->fileName);
  EXPECT_NE(std::string::npos, FileErrorReport(*error).find("Input past end"));
  EXPECT_FALSE(program->store.loaded);

  // The load failed, so the number and its records are set by hand to make sure the save has
  // skeleton 1 as its target. The save must refuse the short file as well and not lengthen it.
  program->store.number = 1;
  program->store.firstRecord = 1;
  program->store.lastRecord = 25;
  ASSERT_TRUE(SaveSkeleton(*program));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
}

// Runs a save of skeleton 2 in a child process whose files may grow to 1000 bytes only, the
// way a full disk refuses a write.
// Runs a save of skeleton 2 (bytes 2,000 to 3,999) in a child process whose files may grow to
// `limit` bytes only, the way a full disk refuses a write: neither the new copy nor the
// records in place fit, even where the first 1,000 of them would.
TEST(SkeletonFilesTest, ASaveOnAFullDiskLeavesTheOldFile) {
  for (rlim_t size : {1000, 3000}) {
    TempDirectory directory;
    std::string data = PatternData();
    WriteFile(directory / "SKELETON.DAT", data);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Going over the size limit normally kills the process with this signal. Ignored, it lets
      // the write fail with an error that the store can report.
      std::signal(SIGXFSZ, SIG_IGN);
      auto program = test::MakeProgram(directory.path(), "");
      bool loaded = !LoadSkeleton(*program, 2);
      program->store.rows[0] = std::string(80, '#');
      // The limit is lowered after the load and only in the child. The hard limit goes down too,
      // and an ordinary process cannot raise that again, so the parent must stay out of it.
      rlimit limit{size, size};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::optional<FileError> error = SaveSkeleton(*program);
      // A failed expectation in the child would not reach the parent's test run, so the result is
      // folded into the exit code: 0 only if the load worked and the save failed with just this
      // report. _exit leaves at once, without running the exit handlers inherited from the parent.
      _exit(loaded && error &&
                    FileErrorReport(*error) ==
                        "SKELETON.DAT: cannot write: the file would exceed the size limit"
                ? 0
                : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child killed by a signal has no exit code to read, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << size;
    EXPECT_TRUE(data == ReadFile(directory / "SKELETON.DAT")) << "changed with limit " << size;
    // An unfinished new copy must be removed after the failure, so the data file is the only entry
    // allowed.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      EXPECT_EQ("SKELETON.DAT", entry.path().filename()) << "left behind: " << entry.path();
    }
  }
}

// Run by an ordinary user. In a directory they may not write, writable files are written in
// place; a file made read-only is written by neither way.
TEST(SkeletonFilesTest, WriteProtection) {
  for (bool directoryProtected : {true, false}) {
    TempDirectory directory;
    std::string data = PatternData();
    WriteFile(directory / "SKELETON.DAT", data);
    WriteFile(directory / "SKELETON.MNU", DefaultNamesBytes());
    std::string outcome = test::OutcomeAsOrdinaryUser(directory.path(), [&] {
      auto program = test::MakeProgram(directory.path(), "");
      if (LoadSkeleton(*program, 2)) return std::string("not loaded");
      program->store.rows[0] = std::string(80, '#');
      program->store.names[0] = "changed";
      // Mode 0555 on the directory forbids new files in it but not writing to those already there.
      // Mode 0444 on the files is the reverse: a new copy could still be put in their place, and
      // the save must not use that way round the protection.
      if (directoryProtected) {
        ::chmod(directory.path().c_str(), 0555);
      } else {
        ::chmod((directory / "SKELETON.DAT").c_str(), 0444);
        ::chmod((directory / "SKELETON.MNU").c_str(), 0444);
      }
      // Both results are kept until the directory's mode is restored, so that it can be emptied
      // again whatever the outcome.
      std::optional<FileError> saveError = SaveSkeleton(*program);
      std::optional<FileError> namesError = WriteSkeletonNames(program->store, program->directory);
      ::chmod(directory.path().c_str(), 0755);
      return (saveError ? FileErrorReport(*saveError) : "saved") + std::string(", ") +
             (namesError ? FileErrorReport(*namesError) : "names written");
    });
    const char* what = directoryProtected ? "directory" : "files";
    std::string saved = data;
    // The changed row is the first of skeleton 2, record 26, which starts at byte 25 * 80 = 2,000.
    saved.replace(25 * 80, 80, std::string(80, '#'));
    if (directoryProtected) {
      EXPECT_EQ("saved, names written", outcome);
      EXPECT_EQ(saved, ReadFile(directory / "SKELETON.DAT")) << what;
      EXPECT_EQ("changed\r\n", ReadFile(directory / "SKELETON.MNU").substr(0, 9));
    } else {
      EXPECT_EQ("SKELETON.DAT: cannot write: Permission denied, "
                "SKELETON.MNU: cannot write: Permission denied",
                outcome);
      EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT")) << what;
      EXPECT_EQ(DefaultNamesBytes(), ReadFile(directory / "SKELETON.MNU")) << what;
    }
    // The two files themselves are the whole count; a third entry would be a copy that was not
    // cleared away.
    EXPECT_EQ(2u, static_cast<size_t>(std::distance(
                      std::filesystem::directory_iterator(directory.path()), {})))
        << what << ": something was left behind";
  }
}

// Where a new copy of SKELETON.DAT would not be the user's file any more, the records are
// written into the file itself: its inode, other names and bytes past 40,064 stay. Root can
// give a copy another user's owner and group, so it replaces such a file.
TEST(SkeletonFilesTest, ASaveThatMustNotReplaceTheFileWritesTheRecordsInPlace) {
  struct Case {
    const char* what;
    bool inPlace;
  } cases[] = {{"an ordinary file is replaced", false},
               {"a second hard link", true},
               {"a file longer than 40,064 bytes", true},
               {"another user's file", false}};
  for (const Case& c : cases) {
    std::string what = c.what;
    // Without root's rights this case is passed over and the other three still run.
    if (what == "another user's file" && geteuid() != 0) continue;  // only root can make one
    TempDirectory directory;
    std::filesystem::path path = directory / "SKELETON.DAT";
    // 65 bytes of filler make 40,065, one more than the longest file that is replaced; the other
    // cases have 64 and lie exactly on that limit.
    std::string data = PatternData(what == "a file longer than 40,064 bytes"
                                       ? std::string(65, 'T')
                                       : std::string(64, '\x1a'));
    WriteFile(path, data);
    if (what == "a second hard link") std::filesystem::create_hard_link(path, directory / "OTHER");
    if (what == "another user's file") {
      ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
    }
    // The inode tells the two ways apart: records written into the file keep it, while a new copy
    // put in its place brings another.
    ino_t inode = test::Inode(path);
    auto program = test::MakeProgram(directory.path(), "");
    ASSERT_FALSE(LoadSkeleton(*program, 20)) << what;
    program->store.rows[23] = std::string(79, '$');
    program->store.colourRecord.replace(0, 6, "14 1 0");
    ASSERT_FALSE(SaveSkeleton(*program)) << what;

    std::string expected = data;
    // Row 24 of skeleton 20 is record 499, at byte 498 * 80 = 39,840, and its 79 characters are
    // filled with a blank. The colour record follows at 39,920.
    expected.replace(499 * 80 - 80, 80, std::string(79, '$') + ' ');
    expected.replace(499 * 80, 6, "14 1 0");
    EXPECT_EQ(expected, ReadFile(path)) << what;
    EXPECT_EQ(c.inPlace, inode == test::Inode(path)) << what;
    if (what == "a second hard link") {
      // Both names lead to the same file only if it was written in place; a replaced file would
      // leave the old records under this one.
      EXPECT_EQ(expected, ReadFile(directory / "OTHER"));
    }
    struct stat status {};
    ::stat(path.c_str(), &status);
    if (what == "another user's file") {
      // The file was replaced by root, so the new copy would belong to root unless the owner and
      // group were carried over.
      EXPECT_EQ(65534u, status.st_uid);
      EXPECT_EQ(65534u, status.st_gid);
    }
  }
}

// A SKELETON.DAT and a SKELETON.MNU grown to 1 GB (holes, nearly no disk): only their first
// bytes are read, the save writes 2,000 bytes into the file, and nothing is copied.
TEST(SkeletonFilesTest, HugeSparseFilesAreReadOnlyAsFarAsNeeded) {
  constexpr off_t kHuge = off_t{1} << 30;
  TempDirectory directory;
  std::string data = PatternData();
  WriteFile(directory / "SKELETON.DAT", data);
  // The end mark, byte 312, is left off and zeros follow after the file is lengthened. The reader
  // must therefore stop by itself after the twentieth name and not search a gigabyte for a mark.
  WriteFile(directory / "SKELETON.MNU", DefaultNamesBytes().substr(0, 311));  // no mark
  ASSERT_EQ(0, ::truncate((directory / "SKELETON.DAT").c_str(), kHuge));
  ASSERT_EQ(0, ::truncate((directory / "SKELETON.MNU").c_str(), kHuge));
  rusage before {};
  ::getrusage(RUSAGE_SELF, &before);

  auto program = test::MakeProgram(directory.path(), "");
  ASSERT_FALSE(ReadSkeletonNames(*program));
  EXPECT_EQ(DefaultNames(), program->store.names);
  ASSERT_FALSE(LoadSkeleton(*program, 7));
  EXPECT_EQ(PatternRecord(151), program->store.rows[0]);
  program->store.rows[0] = std::string(80, '@');
  ASSERT_FALSE(SaveSkeleton(*program));

  rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the highest memory use so far, in kilobytes on Linux, so the difference is how
  // far these calls raised the peak. The bound is 64 MB, far below the gigabyte that reading
  // either file whole would take.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
  struct stat status {};
  ASSERT_EQ(0, ::stat((directory / "SKELETON.DAT").c_str(), &status));
  EXPECT_EQ(kHuge, status.st_size);
  // st_blocks counts units of 512 bytes actually allotted. The size above stays at 1 GB while less
  // than 1 MB is on disk, which a full copy with its zeros written out would exceed.
  EXPECT_LT(status.st_blocks * 512, 1024 * 1024) << "the holes were filled";
  std::string start(40000, '\0');
  int fd = ::open((directory / "SKELETON.DAT").c_str(), O_RDONLY);
  // Only the first 40,000 bytes are fetched for the comparison, so the test does not read the
  // whole gigabyte either.
  ASSERT_EQ(40000, ::pread(fd, start.data(), start.size(), 0));
  ::close(fd);
  // Skeleton 7 begins with record 151, at byte 150 * 80 = 12,000, and only that row was changed.
  data.replace(150 * 80, 80, std::string(80, '@'));
  EXPECT_EQ(data, start);
}

}  // namespace
}  // namespace keyform
