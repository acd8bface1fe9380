/*
 * Drives the BASIC generator with scripted keys in a temporary directory and compares the outcome
 * with exact bytes, rows and screen text. A test loads a skeleton, changes rows where the case
 * needs it, calls RunBasicWriter and then reads back SKELETON.BAS, the rows in memory or the
 * recorded screens. An empty result means either that the file was written or that ESC was
 * pressed, so EXPECT_FALSE on the call cannot tell the two apart; the file or the screen has to.
 * The last tests cover refusals, where the old contents must survive.
 */
#include "writer/basic_writer.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test/ordinary_user.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::LoadedSkeleton;
using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

// The parentheses matter: with braces the two values would become two characters instead of 80
// blanks.
const std::string kBlankRow(80, ' ');

// Blank rows, yellow on blue.
const test::SkeletonSetup kSkeleton{.colours = "14 1 0"};

// The file's lines without their CR LF; the part after the last CR LF is returned in `tail`.
std::vector<std::string> SplitLines(const std::string& file, std::string& tail) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each search resumes two bytes past the CR it found, so "AB\r\nC" gives the line "AB" and the
  // tail "C". Text without a CR LF gives no lines and comes back whole as the tail.
  for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  tail = file.substr(start);
  return lines;
}

TEST(BasicWriter, WritesTheWorkedExampleByteForByte) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "<enter>", kSkeleton);
  // 35 blanks, 9 letters and 36 blanks keep the row at 80 characters; replacing 9 characters by 9
  // does not shift the rest.
  program->store.rows[0].replace(35, 9, "MAIN MENU");
  EXPECT_FALSE(RunBasicWriter(*program));

  std::string expected = "10000COLOR 14, 1, 0\r\n";
  expected += "10001PRINT \"" + std::string(35, ' ') + "MAIN MENU" + std::string(36, ' ') + "\";\r\n";
  for (int line = 10002; line <= 10023; ++line) {
    expected += std::to_string(line) + "PRINT \"" + kBlankRow + "\";\r\n";
  }
  // Row 24 has 79 blanks, one fewer than the rows above it.
  expected += "10024PRINT \"" + std::string(79, ' ') + "\";\r\n";
  expected += "10025RETURN\r\n\x1A";
  std::string file = ReadFile(dir / "SKELETON.BAS");
  // 21 bytes for the COLOR line, 23 rows of 96, 95 for row 24, and 14 for RETURN with its CR LF
  // and the closing 0x1A: 21 + 2208 + 95 + 14 = 2338.
  EXPECT_EQ(2338u, file.size());
  EXPECT_EQ(expected, file);
  EXPECT_TRUE(program->console.terminal.headless.script.empty());
}

TEST(BasicWriter, ShowsItsMessagesFieldAndProgress) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "<snap><enter>", kSkeleton);
  program->console.terminal.headless.recordPresented = true;
  EXPECT_FALSE(RunBasicWriter(*program));
  // Each step of the progress reaches the terminal as it happens, in order.
  std::vector<std::string> steps;
  for (const Screen& frame : program->console.terminal.headless.presented) {
    // Offset 57 is screen column 58, where the progress text starts; 13 characters hold "Writing:
    // " and a two-digit number with a blank on both sides.
    std::string shown = RowText(frame, 23).substr(57, 13);
    // Frames shown while the field is being answered have other text here and are passed over, so
    // the count below is of progress steps alone.
    if (shown.starts_with("Writing:")) steps.push_back(shown);
  }
  ASSERT_EQ(24u, steps.size());
  for (int r = 1; r <= 24; ++r) {
    std::string number = " " + std::to_string(r) + " ";
    // A one-digit number fills 12 of the 13 characters and a two-digit one all 13, so the
    // comparison stops where the number's trailing blank ends.
    EXPECT_EQ("Writing: " + number, steps[r - 1].substr(0, 9 + number.size())) << r;
  }
  const Screen& asked = program->console.terminal.headless.snapshots.at(0);
  EXPECT_EQ("Creating BASIC Program Lines ...", RowText(asked, 23).substr(0, 32));
  EXPECT_EQ("What is the starting Program Line Number ? (2-64400)",
            RowText(asked, 24).substr(0, 52));
  EXPECT_EQ("10000", RowText(asked, 24).substr(64, 5)) << ScreenDump(asked);

  const Screen& screen = program->console.screen;
  EXPECT_EQ("Writing:  24 ", RowText(screen, 23).substr(57, 13)) << ScreenDump(screen);
  EXPECT_EQ(std::string(10, ' '), RowText(screen, 23).substr(70)) << ScreenDump(screen);
  for (int column = 58; column <= 70; ++column) {
    EXPECT_EQ(MakeAttribute(7, 0), CellAt(screen, 23, column).attribute) << column;
  }
}

TEST(BasicWriter, NumbersTheLinesFromTheStartingNumber) {
  struct Case {
    const char* keys;
    // The number the keys should produce: "2" typed over 10000 gives 20000, and four Dels then
    // leave 2; "500" gives 50000, and two Dels leave 500.
    long start;
  };
  // Typing over the default replaces it from its first character; Del removes the rest.
  for (const Case& c : {Case{"2<del><del><del><del><enter>", 2}, Case{"64400<enter>", 64400},
                        Case{"2<enter>", 20000}, Case{"500<del><del><enter>", 500}}) {
    TempDirectory dir;
    auto program = LoadedSkeleton(dir.path(), c.keys, kSkeleton);
    EXPECT_FALSE(RunBasicWriter(*program));
    std::string tail;
    std::vector<std::string> lines = SplitLines(ReadFile(dir / "SKELETON.BAS"), tail);
    ASSERT_EQ(26u, lines.size()) << c.keys;
    EXPECT_EQ("\x1A", tail);
    for (int k = 0; k < 26; ++k) {
      std::string number = std::to_string(c.start + k);
      EXPECT_EQ(number, lines[k].substr(0, number.size())) << c.keys << " line " << k;
      // The keyword must follow the number directly, with no blank between them.
      EXPECT_NE(' ', lines[k][number.size()]) << c.keys << " line " << k;
    }
    EXPECT_EQ(std::to_string(c.start + 25) + "RETURN", lines[25]);
  }
}

TEST(BasicWriter, WritesTheColourLineFromTheColourRecord) {
  struct Case {
    const char* record;
    const char* line;
  };
  // The record is three fields of two characters, copied as they stand: " 70000" gives " 7", "00"
  // and "00". A blank field is written as " 0".
  for (const Case& c : {Case{" 70000", "10000COLOR  7,00,00"}, Case{"15 1 4", "10000COLOR 15, 1, 4"},
                        Case{"      ", "10000COLOR  0, 0, 0"}, Case{" 7    ", "10000COLOR  7, 0, 0"}}) {
    TempDirectory dir;
    auto program = LoadedSkeleton(dir.path(), "<enter>", {.colours = c.record});
    EXPECT_FALSE(RunBasicWriter(*program));
    std::string file = ReadFile(dir / "SKELETON.BAS");
    EXPECT_EQ(std::string(c.line) + "\r\n", file.substr(0, file.find('\n') + 1)) << c.record;
    // The zeros put in for blank fields belong to the file; the record in memory keeps its blanks.
    EXPECT_EQ(c.record, program->store.colourRecord.substr(0, 6));
  }
}

TEST(BasicWriter, CutsRowTwentyFourInTheFileAndInMemory) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "<enter>", kSkeleton);
  // Different characters in columns 79 and 80 show where the cut falls: Y must stay and X must go.
  std::string row24 = std::string(78, '\xC4') + "YX";
  program->store.rows[23] = row24;
  EXPECT_FALSE(RunBasicWriter(*program));
  EXPECT_EQ(row24.substr(0, 79), program->store.rows[23]);
  std::string tail;
  std::vector<std::string> lines = SplitLines(ReadFile(dir / "SKELETON.BAS"), tail);
  ASSERT_EQ(26u, lines.size());
  EXPECT_EQ("10024PRINT \"" + row24.substr(0, 79) + "\";", lines[24]);
  for (int r = 0; r < 23; ++r) EXPECT_EQ(kBlankRow, program->store.rows[r]);
}

TEST(BasicWriter, LeavesThePreviousFileWhenNothingIsGenerated) {
  struct Case {
    const char* keys;
    const char* why;
  };
  // The fraction is refused and the field asked again; the ESC then ends that second asking.
  for (const Case& c : {Case{"<esc>", "ESC at once"}, Case{"123<esc>", "ESC after typing"},
                        Case{"100.5<enter><esc>", "fraction, then ESC"}}) {
    TempDirectory dir;
    WriteFile(dir / "SKELETON.BAS", "old lines\r\n\x1A");
    auto program = LoadedSkeleton(dir.path(), c.keys, kSkeleton);
    std::string row24 = kBlankRow;
    // A mark in column 80 would be lost if the row were cut although nothing was generated.
    row24[79] = 'X';
    program->store.rows[23] = row24;
    EXPECT_FALSE(RunBasicWriter(*program));
    // Had 100.5 been accepted, its ESC would still be waiting in the script; an empty script
    // proves the second asking.
    EXPECT_TRUE(program->console.terminal.headless.script.empty()) << c.why;
    EXPECT_EQ("old lines\r\n\x1A", ReadFile(dir / "SKELETON.BAS")) << c.why;
    EXPECT_EQ(row24, program->store.rows[23]) << c.why;
    // The old file must be the sole entry, so a cancelled run may not leave a temporary file
    // either.
    EXPECT_EQ(std::vector<std::filesystem::path>{dir / "SKELETON.BAS"},
              std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path()),
                                                 {}))
        << c.why;
  }
}

TEST(BasicWriter, AsksAgainAfterAFractionAndThenWrites) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "100.5<enter><snap><enter>", kSkeleton);
  EXPECT_FALSE(RunBasicWriter(*program));
  // The second asking starts from the default again, not from the refused 100.5.
  EXPECT_EQ("10000", RowText(program->console.terminal.headless.snapshots.at(0), 24).substr(64, 5));
  std::string file = ReadFile(dir / "SKELETON.BAS");
  EXPECT_EQ("10000COLOR", file.substr(0, 10));
  // 14 bytes: 11 for "10025RETURN", 2 for the CR LF and 1 for 0x1A.
  EXPECT_EQ("10025RETURN\r\n\x1A", file.substr(file.size() - 14));
}

TEST(BasicWriter, GeneratingTwiceKeepsOnlyTheSecondFile) {
  TempDirectory dir;
  // One script serves both calls: the first takes the default with the first <enter>, the second
  // takes the rest and starts at 2.
  auto program = LoadedSkeleton(dir.path(), "<enter>2<del><del><del><del><enter>", kSkeleton);
  EXPECT_FALSE(RunBasicWriter(*program));
  program->store.rows[0] = std::string(80, 'A');
  EXPECT_FALSE(RunBasicWriter(*program));

  // The reference is a single generation in an empty directory. Its row 24 still has 80
  // characters, while the first call above already cut the other to 79, yet both files must match.
  TempDirectory fresh;
  auto alone = LoadedSkeleton(fresh.path(), "2<del><del><del><del><enter>", kSkeleton);
  alone->store.rows[0] = std::string(80, 'A');
  EXPECT_FALSE(RunBasicWriter(*alone));
  std::string second = ReadFile(dir / "SKELETON.BAS");
  EXPECT_EQ(ReadFile(fresh / "SKELETON.BAS"), second);
  EXPECT_EQ("2COLOR", second.substr(0, 6));
  // That is 2252 bytes, less than the first file, so any bytes left over from the first would show
  // in the size.
  EXPECT_EQ(2338u - 8 * 4 - 18 * 3, second.size());  // lines 2-9 and 10-27 are shorter
}

TEST(BasicWriter, ARowTooLongForABasicLineRefusesTheGenerationAndKeepsTheOldFile) {
  TempDirectory dir;
  WriteFile(dir / "SKELETON.BAS", "old lines\r\n\x1A");
  auto program = LoadedSkeleton(dir.path(), "<enter>", kSkeleton);
  // Every other column is changed, so no two quotes or control characters are neighbours. Indexes
  // 6 and 11 are rows 7 and 12 in the report, which must name both.
  for (int i = 0; i < 80; i += 2) {
    program->store.rows[6][i] = '"';  // 40 quotes, each alone
    program->store.rows[11][i] = '\x1e';  // 40 POKEs
  }
  std::optional<FileError> error = RunBasicWriter(*program);
  ASSERT_TRUE(error);
  EXPECT_EQ("SKELETON.BAS: not written: rows 7 and 12 need lines longer than BASIC's limit of 255 "
            "characters: each \x1E \x1F \x0B costs a POKE, each \" and byte 0 or 26 a CHR$",
            FileErrorReport(*error));
  EXPECT_EQ("old lines\r\n\x1A", ReadFile(dir / "SKELETON.BAS"));
}

TEST(BasicWriter, AFailedWriteReturnsItsErrorAndKeepsTheOldFile) {
  TempDirectory dir;
  // A directory in the file's place cannot be replaced by a file, even for root.
  std::filesystem::create_directory(dir / "SKELETON.BAS");
  // The file inside keeps the directory from being empty, so a rename cannot replace it.
  WriteFile(dir / "SKELETON.BAS" / "inside", "kept");
  auto program = LoadedSkeleton(dir.path(), "<enter>", kSkeleton);
  std::optional<FileError> error = RunBasicWriter(*program);
  ASSERT_TRUE(error) << "the write did not fail";
  EXPECT_NE(std::string::npos, error->fileName.find("SKELETON.BAS")) << error->fileName;
  EXPECT_FALSE(error->cause.empty());
  EXPECT_EQ("kept", ReadFile(dir / "SKELETON.BAS" / "inside"));
  int entries = 0;
  // The listing does not descend, so the directory named SKELETON.BAS counts as one entry and its
  // contents are not counted.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(1, entries) << "a temporary file was left behind";

  // A directory its user may not write (as nobody: root writes anywhere): a file there is
  // written in place; without one, the directory is what refused.
  for (bool fileThere : {true, false}) {
    TempDirectory readOnly;
    if (fileThere) WriteFile(readOnly / "SKELETON.BAS", "old");
    // The outcome comes back as text, either the error report or "written", and is compared
    // outside the callback.
    std::string outcome = test::OutcomeAsOrdinaryUser(readOnly.path(), [&] {
      ::chmod(readOnly.path().c_str(), 0555);
      auto blocked = LoadedSkeleton(readOnly.path(), "<enter>", kSkeleton);
      std::optional<FileError> error = RunBasicWriter(*blocked);
      ::chmod(readOnly.path().c_str(), 0755);
      return error ? FileErrorReport(*error) : std::string("written");
    });
    if (fileThere) {
      EXPECT_EQ("written", outcome);
      EXPECT_EQ("10000COLOR", ReadFile(readOnly / "SKELETON.BAS").substr(0, 10));
      // The new text is far longer than the 3 bytes of "old", and the exact size shows it was
      // written in full.
      EXPECT_EQ(2338u, ReadFile(readOnly / "SKELETON.BAS").size()) << "the old bytes stayed";
    } else {
      // With no file to open, the report names the directory instead of SKELETON.BAS.
      EXPECT_EQ(readOnly.path().string() + ": cannot write: Permission denied", outcome);
      EXPECT_FALSE(std::filesystem::exists(readOnly / "SKELETON.BAS"));
    }
  }
}

}  // namespace
}  // namespace keyform
