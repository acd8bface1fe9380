/*
 * Drives the colour screen headless with scripted keys and checks what it draws and what it
 * stores. A test loads a skeleton whose rows and colour record are easy to recognise, runs the
 * screen until the keys bring it to an ESC at a prompt, then compares the snapshots taken on the
 * way with the store and the console. Prompts count colours from 1 while the store and the colour
 * record count from 0, so a typed 15 is stored as 14. The order of the keys matters: a snapshot
 * shows the screen as it stands when the script reaches that point, which decides the prompts
 * already drawn.
 */
#include "colours/colour_screen.h"

#include <string>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "editor/fill.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::LoadedSkeleton;
using test::TempDirectory;

// Row r filled with the letter 'A' + r - 1, and dots after the colour record's first six
// characters, so that a change to any other character shows.
test::SkeletonSetup Lettered(std::string_view colours) {
  // The colours argument must be exactly six characters, two for each of foreground, background
  // and border, so that with the 74 dots the record is 80 long.
  test::SkeletonSetup skeleton{.colours = std::string(colours) + std::string(74, '.')};
  // Row 1 is all 'A' and row 24 all 'X', the letter the preview test looks for.
  for (int r = 0; r < kSkeletonRows; ++r) skeleton.rows[r] = std::string(80, 'A' + r);
  return skeleton;
}

// Joins the two-character answer fields at columns 50 and 51 of rows 14 to 16, as
// foreground|background|border. A prompt not yet drawn leaves two blanks: "16|  |  " means only
// the foreground has been asked.
std::string Defaults(const Screen& screen) {
  return RowText(screen, 14).substr(49, 2) + "|" + RowText(screen, 15).substr(49, 2) + "|" +
         RowText(screen, 16).substr(49, 2);
}

TEST(ColourScreen, DrawsItsRowsInWhiteOnBlackWithTheCurrentColoursAsDefaults) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "<snap><esc>", Lettered("15 1 4"));
  // A border other than black beforehand, so that the zeros checked below can only come from the
  // screen itself.
  program->console.screen.border = 5;
  RunColourScreen(*program);
  const Screen& screen = program->console.terminal.headless.snapshots.at(0);
  const std::string dump = ScreenDump(screen);
  EXPECT_EQ("╔══════════════════════════╗  ╔═════════════════════╗  ╔═══════════════════════╗",
            RowUnicode(screen, 1)) << dump;
  EXPECT_EQ(Cp437FromUtf8("║     «««««««« »»»»»»»»    ║  ║  «««««««« »»»»»»»»  ║  ║"),
            RowText(screen, 3).substr(0, 56));
  // The raw code page 437 bytes are checked too, so the test does not rest on the conversion
  // helper alone.
  EXPECT_EQ('\xAE', RowText(screen, 3)[6]);
  EXPECT_EQ('\xAF', RowText(screen, 3)[15]);
  EXPECT_EQ("║  9. Gray                 ║  ╚═════════════════════╝  ║  9. Gray              ║",
            RowUnicode(screen, 12)) << dump;
  EXPECT_EQ("Select Foreground:", RowText(screen, 14).substr(30, 18));
  EXPECT_EQ("Select Background:", RowText(screen, 15).substr(30, 18));
  EXPECT_EQ("Select Border    :", RowText(screen, 16).substr(30, 18));
  EXPECT_EQ("║ 16. Highlighted White    ║  Press ESCAPE to Quit     ║ 16. Highlighted White ║",
            RowUnicode(screen, 19)) << dump;
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 21));
  EXPECT_EQ("Note:  Most Colors (other than White) show as White on Monochrome Monitors,     ",
            RowText(screen, 22));
  EXPECT_EQ("       except BLUE, which will show as UNDERLINED WHITE." + std::string(24, ' '),
            RowText(screen, 23));
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 24));
  // Only the foreground prompt has been drawn when the first key is read.
  EXPECT_EQ("16|  |  ", Defaults(screen)) << dump;
  EXPECT_EQ(0, screen.border);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // ASSERT stops at the first wrong cell; EXPECT could report up to 2,000 of them.
      ASSERT_EQ(MakeAttribute(7, 0), CellAt(screen, row, column).attribute) << row << "," << column;
    }
  }
  // ESC at the first prompt changes nothing and leaves white on black with a black border.
  EXPECT_EQ("15 1 4", program->store.colourRecord.substr(0, 6));
  EXPECT_EQ(15, program->store.foreground);
  EXPECT_EQ(7, program->console.foreground);
  EXPECT_EQ(0, program->console.background);
  EXPECT_EQ(0, program->console.screen.border);
}

TEST(ColourScreen, StoresTheAnswersPreviewsAndComesBack) {
  TempDirectory dir;
  // ESC during the preview's wait only ends the wait.
  auto program = LoadedSkeleton(
      dir.path(), "15<enter>2<del><enter>1<del><enter><snap><esc><snap><esc>", Lettered(" 7 0 0"));
  // The background field holds " 1", so typing 2 makes "21" and DEL leaves "2", stored as 1. The
  // border goes the same way from "11" to "1", stored as 0.
  RunColourScreen(*program);
  const Store& store = program->store;
  EXPECT_EQ("14 1 0" + std::string(74, '.'), store.colourRecord);
  EXPECT_EQ(14, store.foreground);
  EXPECT_EQ(1, store.background);
  EXPECT_EQ(0, store.border);
  // An empty script shows that the second ESC was needed to leave: the first was used up by the
  // preview.
  EXPECT_TRUE(program->console.terminal.headless.script.empty());

  const Screen& preview = program->console.terminal.headless.snapshots.at(0);
  const std::string dump = ScreenDump(preview);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(std::string(80, 'A' + row - 1), RowText(preview, row)) << dump;
  }
  // The preview leaves column 80 of row 24 blank, though the stored row holds an 'X' there.
  EXPECT_EQ(std::string(79, 'X') + " ", RowText(preview, 24)) << dump;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(MakeAttribute(14, 1), CellAt(preview, row, column).attribute) << row << "," << column;
    }
  }
  EXPECT_EQ(0, preview.border);
  EXPECT_EQ("Your Skeleton with Color options.  Please press ENTER.",
            RowText(preview, 25).substr(0, 54)) << dump;
  EXPECT_EQ(MakeAttribute(7 + 16, 0), CellAt(preview, 25, 1).attribute);
  EXPECT_EQ('X', store.rows[23][79]) << "the preview must not cut the row";

  const Screen& again = program->console.terminal.headless.snapshots.at(1);
  EXPECT_EQ("Select Foreground:", RowText(again, 14).substr(30, 18)) << ScreenDump(again);
  EXPECT_EQ("15|  |  ", Defaults(again));
  EXPECT_EQ(MakeAttribute(7, 0), CellAt(again, 1, 1).attribute);
}

TEST(ColourScreen, RefusesABackgroundEqualToTheForeground) {
  TempDirectory dir;
  // A never-coloured record: 0, 0, 0, so every default is " 1" and two ENTERs give black on black.
  auto program =
      LoadedSkeleton(dir.path(), "<enter><enter><snap>3<del><enter><snap><esc>", Lettered("      "));
  RunColourScreen(*program);
  const Screen& refused = program->console.terminal.headless.snapshots.at(0);
  const std::string dump = ScreenDump(refused);
  EXPECT_EQ("Foreground and Background Colors can not be the SAME!",
            RowText(refused, 24).substr(0, 53)) << dump;
  // The message is in plain white on black, not in the refused black on black.
  EXPECT_EQ(MakeAttribute(7, 0), CellAt(refused, 24, 1).attribute);
  // Back at the foreground prompt, nothing redrawn: the refused background still shows.
  EXPECT_EQ(" 1| 1|  ", Defaults(refused)) << dump;
  EXPECT_EQ("Select Foreground:", RowText(refused, 14).substr(30, 18));

  // The answer 3 went to the foreground; the refused background stays current and is offered.
  const Screen& next = program->console.terminal.headless.snapshots.at(1);
  // The snapshot comes at the background prompt: 3 typed over " 1" gave "31", and DEL cut it to
  // "3".
  EXPECT_EQ("3 | 1|  ", Defaults(next)) << ScreenDump(next);
  const Store& store = program->store;
  EXPECT_EQ(2, store.foreground);
  EXPECT_EQ(0, store.background);
  // The record is still blank because the run ended before the border was answered, although the
  // foreground in the store has already changed to 2.
  EXPECT_EQ(std::string(6, ' '), store.colourRecord.substr(0, 6));
}

TEST(ColourScreen, TypingOverTheDefaultReplacesItFromTheFirstCharacter) {
  struct Case {
    const char* keys;
    int foreground;
  };
  // "3" over " 8" makes "38", out of range: the field starts over with " 8".
  for (const Case& c : {Case{"3<enter><snap>3<del><enter><esc>", 2}, Case{"03<enter><esc>", 2},
                        Case{"<snap><enter><esc>", 7}, Case{"9<del><enter><esc>", 8}}) {
    TempDirectory dir;
    auto program = LoadedSkeleton(dir.path(), c.keys, Lettered(" 7 0 0"));
    RunColourScreen(*program);
    // "03" and "3" both give 2: a leading zero does not count.
    EXPECT_EQ(c.foreground, program->store.foreground) << c.keys;
    EXPECT_TRUE(program->console.terminal.headless.script.empty()) << c.keys;
    // Cases without a snapshot skip this loop. In the first case the snapshot follows the rejected
    // "38" and shows " 8" back in the field.
    for (const Screen& screen : program->console.terminal.headless.snapshots) {
      EXPECT_EQ(" 8", RowText(screen, 14).substr(49, 2)) << c.keys << ScreenDump(screen);
    }
  }
}

TEST(ColourScreen, EscapeKeepsTheAnswersGivenAsTheNextDefaults) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "15<enter>2<del><enter><esc>", Lettered(" 7 0 0"));
  RunColourScreen(*program);
  // ESC came at the border prompt, so the record keeps its old colours while 14 and 1 stay current
  // in the store.
  EXPECT_EQ(" 7 0 0", program->store.colourRecord.substr(0, 6));
  QueueKeys(program->console.terminal, "<enter><enter><snap><esc>");
  RunColourScreen(*program);
  // The first run took no snapshot, so index 0 is the second run's, taken at the border prompt
  // after two ENTERs accepted 15 and 2.
  EXPECT_EQ("15| 2| 1", Defaults(program->console.terminal.headless.snapshots.at(0)));
  EXPECT_EQ(" 7 0 0", program->store.colourRecord.substr(0, 6));
}

TEST(ColourScreen, OffersTheCurrentColoursNotTheRecordAfterAFill) {
  TempDirectory dir;
  auto program = LoadedSkeleton(dir.path(), "<enter><enter><snap><esc>", Lettered("14 1 0"));
  FillWithBlanks(*program);
  // After the fill the record reads 7, 0, 0, which would be offered as " 8| 1| 1". The expected
  // "15| 2| 1" can therefore only come from the current 14, 1, 0.
  ASSERT_EQ(" 70000", program->store.colourRecord.substr(0, 6));
  RunColourScreen(*program);
  EXPECT_EQ("15| 2| 1", Defaults(program->console.terminal.headless.snapshots.at(0)));
}

}  // namespace
}  // namespace keyform
