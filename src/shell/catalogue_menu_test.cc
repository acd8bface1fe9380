/*
 * Starts the program on scripted keys in a temporary directory, goes past the banners to the
 * catalogue, and checks the screen, the names in the store and the files on disk. Tests that need
 * particular contents write SKELETON.MNU and SKELETON.DAT before the run, since the program reads
 * them itself. Snapshots catch the screens that later keys replace, and the final screen shows
 * where the run stopped.
 */
#include "shell/catalogue_menu.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "store/skeleton_files.h"
#include "test/test_support.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

using test::AfterBanners;
using test::ReadFile;
using test::RunScript;
using test::TempDirectory;
using test::WriteFile;

std::string Repeat(std::string_view keys, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += keys;
  return script;
}


TEST(CatalogueMenuTest, ShowsTheFrameTheNamesAndTheMenuLine) {
  TempDirectory directory;
  std::array<std::string, 20> names = DefaultNames();
  // Three lengths and contents matter here: exactly the 30 characters shown, a longer name that
  // must be cut, and one with a tab, which must not move the columns after it.
  names[0] = std::string(30, 'a');
  names[10] = std::string(31, 'b') + "cut";
  names[9] = "tab\there";
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(names));
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  test::Run run = RunScript(directory.path(), AfterBanners(""));
  // With no keys after the banners the run stops at the menu, still waiting, so the final screen
  // is the catalogue itself.
  ASSERT_TRUE(run.end.inputEnded);
  const Screen& screen = run.screen();

  auto frame = CatalogueFrameRows();
  for (int row = 1; row <= 11; ++row) {
    EXPECT_EQ(Cp437FromUtf8(frame[row - 1]) + std::string(15, ' '), RowText(screen, row))
        << row << "\n" << ScreenDump(screen);
  }
  EXPECT_EQ("Menu of SKELETONS", RowText(screen, 2).substr(5, 17));
  EXPECT_EQ("ENTER).", RowText(screen, 9).substr(8, 7));
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 12));
  // The 7 blanks are the 6 between the halves and the one that leads the right half. The whole
  // adds up to 5 + 30 + 7 + 4 + 30 + 4 = 80 columns, and the 31st b and "cut" are gone.
  EXPECT_EQ("  1  " + std::string(30, 'a') + std::string(7, ' ') + "11  " + std::string(30, 'b') +
                "    ",
            RowText(screen, 13));
  EXPECT_EQ("  2  MENU ENTRY  2", RowText(screen, 14).substr(0, 18));
  EXPECT_EQ(" 12  MENU ENTRY  12", RowText(screen, 14).substr(41, 19));
  EXPECT_EQ(" 10  tab\there", RowText(screen, 22).substr(0, 13)) << "a tab shows as its glyph";
  EXPECT_EQ(" 20  MENU ENTRY  20", RowText(screen, 22).substr(41, 19));
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 23));
  std::string row24 = RowText(screen, 24);
  EXPECT_EQ("Function: ", row24.substr(0, 10));
  // Offset 10 is the cell where the choice is typed, so the menu text is compared from 11 on.
  EXPECT_EQ(" 1-Change Skeleton Names  2-Select Skeleton  3-Exit", row24.substr(11, 51));
}

TEST(CatalogueMenuTest, RefusesEverythingButOneTwoOrThree) {
  TempDirectory directory;
  test::Run run = RunScript(directory.path(), AfterBanners("40a9<esc><enter><snap>3<enter>"));
  EXPECT_FALSE(run.end.inputEnded);
  EXPECT_EQ(0, run.end.status);
  // Six keys come before the snapshot but only four bells ring in the whole run, so a key can be
  // refused without a sound.
  EXPECT_EQ(4, run.program->console.terminal.headless.bells);
  ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());
  const Screen& waiting = run.program->console.terminal.headless.snapshots[0];
  EXPECT_EQ("Menu of SKELETONS", RowText(waiting, 2).substr(5, 17));
  // The dash shows that the choice field is still empty after all the refused keys.
  EXPECT_EQ('-', RowText(waiting, 24)[10]);
  EXPECT_EQ("Skeleton Generator Program Ended", RowText(run.screen(), 1).substr(0, 32));
}

TEST(CatalogueMenuTest, NameFieldsLieAtTheNamePositions) {
  struct Case {
    int n;
    // These are the ends of both columns, with 10 and 11 on either side of the switch. For name 1
    // it reads row 13, column 6 with its leading blank, length 20, then 01Aw.
    std::string controlString;
  } cases[] = {{1, "13 62001Aw"}, {10, "22 62001Aw"}, {11, "13472001Aw"}, {20, "22472001Aw"}};
  for (const Case& c : cases) EXPECT_EQ(c.controlString, NameControlString(c.n)) << c.n;
}

TEST(CatalogueMenuTest, RenamingKeepsChangesBeforeEscAndEmptiedNames) {
  TempDirectory directory;
  // "MENU ENTRY  1" has 13 characters, as have the default names 2 and 3, so 13 deletes empty any
  // of these fields.
  std::string clear = Repeat("<del>", 13);
  // Name 1 becomes "Accounts, 1989", name 2 is emptied, name 3 becomes "Third", ESC at name 5.
  test::Run run = RunScript(
      directory.path(), AfterBanners("1<enter>" + clear + "Accounts, 1989<enter>" + clear +
                                     "<enter>" + clear + "Third<enter><enter><snap><esc><snap>"));
  std::array<std::string, 20> expected = DefaultNames();
  expected[0] = "Accounts, 1989";
  expected[2] = "Third";
  EXPECT_EQ(expected, run.program->store.names);
  // ESC ends the editing but not the saving: the file holds the names changed before it.
  EXPECT_EQ(FormatNamesFile(expected), ReadFile(directory / "SKELETON.MNU"));

  const auto& snapshots = run.program->console.terminal.headless.snapshots;
  // Has to stop the test on failure, because the lines below index both snapshots.
  ASSERT_EQ(2u, snapshots.size());
  // While renaming: the two lines of instructions, and finished fields left as they were.
  EXPECT_EQ("To change Name, type new name and press ENTER.  To leave Name ",
            RowText(snapshots[0], 23).substr(0, 62));
  EXPECT_EQ("unchanged, just press ENTER.  Press ESCAPE to quit.",
            RowText(snapshots[0], 24).substr(0, 51));
  EXPECT_EQ("Accounts, 1989      ", RowText(snapshots[0], 13).substr(5, 20));
  EXPECT_EQ("MENU ENTRY  5", RowText(snapshots[0], 17).substr(5, 13));
  // After ESC the catalogue is drawn again with the stored names.
  EXPECT_EQ("Accounts, 1989" + std::string(16, ' '), RowText(snapshots[1], 13).substr(5, 30));
  // Name 2 was emptied and is back: the field's empty text was never stored.
  EXPECT_EQ("MENU ENTRY  2", RowText(snapshots[1], 14).substr(5, 13));
  EXPECT_EQ("Function: ", RowText(snapshots[1], 24).substr(0, 10));
}

// A names file written elsewhere may put clears, new lines and tabs into a name: the field
// offers them as glyphs, and the screen around it stays as it was.
TEST(CatalogueMenuTest, ControlBytesInANameAreShownAsGlyphsInItsField) {
  TempDirectory directory;
  std::array<std::string, 20> names = DefaultNames();
  // The literal is split because a hex escape takes every hex digit that follows: "\x0cb" would be
  // the single byte CB.
  names[0] = "a\x0c" "b\x07\tc\x1b";
  names[1] = "\x1d\x1c\x0b\x1e\x1f";  // the cursor moves
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(names));
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  test::Run run = RunScript(directory.path(), AfterBanners("1<enter><enter><snap><esc>"));
  const Screen& renaming = run.program->console.terminal.headless.snapshots.at(0);
  // Name 1 has been left and is padded with blanks, 7 + 13 = 20. Name 2 below is the field being
  // edited, so its 5 bytes are followed by 15 dashes.
  EXPECT_EQ(names[0] + std::string(13, ' '), RowText(renaming, 13).substr(5, 20))
      << ScreenDump(renaming);
  EXPECT_EQ(names[1] + std::string(15, '-'), RowText(renaming, 14).substr(5, 20))
      << ScreenDump(renaming);
  EXPECT_EQ("Menu of SKELETONS", RowText(renaming, 2).substr(5, 17)) << ScreenDump(renaming);
  EXPECT_EQ(" 12  MENU ENTRY  12", RowText(renaming, 14).substr(41, 19));
  // The first name contains byte 7, the bell character; no bell means it was drawn and not sent as
  // a control.
  EXPECT_EQ(0, run.program->console.terminal.headless.bells);
  // The names go back to disk with their control bytes intact; passing through the field changes
  // nothing.
  EXPECT_EQ(FormatNamesFile(names), ReadFile(directory / "SKELETON.MNU"));
}

TEST(CatalogueMenuTest, TwentyEntersRewriteTheNamesUnchanged) {
  TempDirectory directory;
  // The 40 extra bytes make a rewrite visible: they are gone afterwards, although no name changed.
  std::string names = FormatNamesFile(DefaultNames()) + std::string(40, '\x1a');
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  // The twentieth ENTER ends the renaming without ESC, so the snapshot already finds the menu
  // line.
  test::Run run =
      RunScript(directory.path(), AfterBanners("1<enter>" + Repeat("<enter>", 20) + "<snap>"));
  ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());
  EXPECT_EQ("Function: ", RowText(run.program->console.terminal.headless.snapshots[0], 24).substr(0, 10));
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
}

TEST(CatalogueMenuTest, TheNumberFieldTakesOnly1To20) {
  // One digit and two must both select skeleton 7, so a leading zero makes no difference.
  for (std::string_view seven : {"7", "07"}) {
    TempDirectory directory;
    WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    WriteFile(directory / "SKELETON.DAT", test::NumberedRecords("."));
    test::Run run = RunScript(
        directory.path(),
        AfterBanners("2<enter>0<enter>21<enter>-1<enter>.5<enter><esc><snap>" + std::string(seven) +
                     "<enter>"));
    ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());
    const Screen& waiting = run.program->console.terminal.headless.snapshots[0];
    EXPECT_EQ("Type the 2-digit number of the SKELETON you want to see:",
              RowText(waiting, 24).substr(0, 56));
    EXPECT_EQ("--", RowText(waiting, 24).substr(69, 2));
    EXPECT_EQ(7, run.program->store.number) << seven;
    // 150 records come before it, 25 for each of the six earlier skeletons: 6 x 25 + 1 = 151. The
    // row text below confirms that the right record was read from the file.
    EXPECT_EQ(151, run.program->store.firstRecord);
    EXPECT_EQ("record 151", run.program->store.rows[0].substr(0, 10));
    EXPECT_EQ("Type your selection and press ENTER", RowText(run.screen(), 24).substr(0, 35));
  }
}

}  // namespace
}  // namespace keyform
