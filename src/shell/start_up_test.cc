/*
 * Checks the start-up on a headless terminal fed with scripted keys: first the banner texts
 * themselves, then how they rise, then whole runs on an empty directory, on one with files, and in
 * quick mode. MakeProgram ties a run to a directory and a key script; RunStartUp then draws on the
 * program's screen and fills its store. The terminal keeps snapshots, presented frames, the pause
 * total and unused keys for the tests to read afterwards. Banner rows are UTF-8 while the screen
 * is CP437, so both sides are compared as CP437 bytes.
 */
#include "shell/start_up.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/cp437.h"
#include "field/field.h"
#include "store/skeleton_files.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::MakeProgram;
using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

// Converted text has one byte per character, so size() is a width in columns and an index is a
// column less one. Neither holds for the UTF-8 rows, where a box or shade glyph takes three bytes.
std::string Cp437(std::string_view utf8) { return Cp437FromUtf8(utf8); }

// The screen's rows 1 to 24 as CP437 text, row 24 without its 80th cell.
void ExpectRows(const Screen& screen, std::span<const std::string_view> rows) {
  for (int row = 1; row <= 24; ++row) {
    std::string expected = Cp437(rows[row - 1]);
    EXPECT_EQ(expected, RowText(screen, row).substr(0, expected.size()))
        << "row " << row << "\n" << ScreenDump(screen);
  }
}

TEST(StartUpTest, BannerRowsFillTheScreenExactly) {
  for (auto rows : {CreditScreenRows(), NoticeScreenRows(), TitleScreenRows()}) {
    // Fatal, because rows[23] below would read past the end of a shorter span.
    ASSERT_EQ(24u, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string row = Cp437(rows[i]);
      // A row of 80 characters printed on row 24 moves the screen up a line, as the rising test
      // counts on. With 79 the finished screen stays where it is.
      EXPECT_EQ(i == 23 ? 79u : 80u, row.size()) << rows[i];
      EXPECT_EQ(std::string::npos, row.find('?')) << "a glyph CP437 lacks: " << rows[i];
    }
    EXPECT_EQ(std::string(79, ' '), rows[23]);
  }
}

TEST(StartUpTest, BannerLayouts) {
  auto at = [](std::string_view utf8Row, int column, int length) {
    return Cp437(utf8Row).substr(column - 1, length);
  };
  auto credit = CreditScreenRows();
  // The version that --version, the man page and the package give.
  EXPECT_NE(std::string_view::npos, credit[10].find(" Version " KEYFORM_VERSION " ")) << credit[10];
  EXPECT_EQ(Cp437("╔"), at(credit[0], 1, 1));
  EXPECT_EQ(Cp437("╗"), at(credit[0], 80, 1));
  EXPECT_EQ(Cp437("╚"), at(credit[22], 1, 1));
  for (int row : {3, 4, 5, 6, 7, 17, 18, 19, 20, 21}) {
    EXPECT_NE(std::string::npos, at(credit[row - 1], 6, 74).find(Cp437("█"))) << row;
    EXPECT_EQ("    ", at(credit[row - 1], 2, 4)) << row;
  }
  EXPECT_NE(std::string::npos, Cp437(credit[16]).find(Cp437("▄▄▄▄▄")));
  for (int row : {9, 16}) EXPECT_EQ(std::string(74, Cp437("▀")[0]), at(credit[row - 1], 4, 74));
  for (int row = 10; row <= 14; ++row) {
    std::string inner = at(credit[row - 1], 2, 78);
    // A text that cannot be centred exactly may sit one column off: 21 characters in the 78 leave
    // 28 and 29. The smaller margin is taken from the larger because size_t would wrap below zero.
    // A blank row fails, since npos as the left margin makes the difference huge.
    size_t left = inner.find_first_not_of(' ');
    size_t right = inner.size() - 1 - inner.find_last_not_of(' ');
    EXPECT_LE(left > right ? left - right : right - left, 1u) << "row " << row << " centred";
  }

  auto notice = NoticeScreenRows();
  EXPECT_EQ(std::string(21, Cp437("▓")[0]), at(notice[0], 1, 21));
  EXPECT_EQ(std::string(22, Cp437("▓")[0]), at(notice[0], 59, 22));
  EXPECT_EQ(Cp437("║»»»"), at(notice[0], 23, 4));
  EXPECT_EQ(Cp437("«««║"), at(notice[0], 54, 4));
  EXPECT_EQ(Cp437("╚"), at(notice[1], 23, 1));
  EXPECT_EQ(Cp437("╝"), at(notice[1], 57, 1));
  EXPECT_EQ(std::string(17, Cp437("═")[0]), at(notice[3], 32, 17));
  EXPECT_NE(' ', at(notice[2], 32, 1)[0]);
  for (int row = 2; row <= 22; ++row) {
    EXPECT_EQ(Cp437("▓▓"), at(notice[row - 1], 1, 2)) << row;
    EXPECT_EQ(Cp437("▓▓"), at(notice[row - 1], 79, 2)) << row;
    // Text stands on the even rows 6 to 20, and from row 5 on the others must be blank between the
    // borders. Rows 2 to 4 are left out of that check because they hold the foot of the frame, a
    // heading and its underline.
    bool text = row >= 6 && row <= 20 && row % 2 == 0;
    if (row >= 5) {
      EXPECT_EQ(text, at(notice[row - 1], 13, 66) != std::string(66, ' ')) << row;
    }
    if (text) {
      EXPECT_EQ(std::string(10, ' '), at(notice[row - 1], 3, 10)) << row;
    }
  }
  EXPECT_EQ(std::string(80, Cp437("▓")[0]), Cp437(notice[22]));

  struct Text {
    int row, column;
    std::string_view text;
  } title[] = {
      {4, 29, "╔═════════════════════╗"},
      {5, 29, "║"}, {5, 32, "K E Y F O R M"}, {5, 51, "║"},
      {6, 29, "║"}, {6, 32, "S K E L E T O N"}, {6, 51, "║"},
      {7, 29, "║"}, {7, 32, "G E N E R A T O R"}, {7, 51, "║"},
      {8, 29, "╚═════════════════════╝"},
      {10, 13, "This utility allows BASIC Programmers to Design and Change"},
      {12, 13, "SKELETON Screens in a Fast, Easy and Flexible way.  Created"},
      {14, 13, "screens are transformed into actual BASIC program STATEMENTS"},
      {16, 13, "that are MERGED into your BASIC program (the screen you are"},
      {18, 13, "looking at now was created using this utility)."},
  };
  auto titleRows = TitleScreenRows();
  // The title screen is rebuilt here, borders first and then the texts laid over them. The last
  // element stays empty and is not compared; BannerRowsFillTheScreenExactly covers row 24.
  std::array<std::string, 24> expected;
  expected[0] = expected[22] = std::string(80, Cp437("▓")[0]);
  for (int row = 2; row <= 22; ++row) {
    expected[row - 1] = Cp437("▓▓") + std::string(76, ' ') + Cp437("▓▓");
  }
  for (const Text& t : title) {
    std::string text = Cp437(t.text);
    expected[t.row - 1].replace(t.column - 1, text.size(), text);
  }
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(expected[row - 1], Cp437(titleRows[row - 1])) << row;
}

TEST(StartUpTest, NoticeRisesFromTheBottomAndReplacesTheCreditScreen) {
  TempDirectory directory;
  auto program = MakeProgram(directory.path(), "");
  Console& console = program->console;
  ShowCreditScreen(*program);
  ExpectRows(console.screen, CreditScreenRows());
  EXPECT_EQ(std::string(80, ' '), RowText(console.screen, 25));
  EXPECT_EQ(24, console.cursorRow);

  RunField(*program, "24054020OwE");
  EXPECT_EQ(std::string(80, ' '), RowText(console.screen, 24)) << "message 20 erased";
  EXPECT_EQ(52, console.cursorColumn);
  // Halfway: the first rows of the notice stand at the bottom, the credit screen's lower
  // half at the top.
  auto notice = NoticeScreenRows();
  // Twelve rows are printed but the credit screen climbs thirteen: from column 52 a row of 80 does
  // not fit, so a new line is begun first, and each full row then moves the screen up once more.
  // Credit row 14 thus lands on row 1, and the notice's first row goes from row 24 to row 12.
  for (int i = 0; i < 12; ++i) PrintText(console, Cp437(notice[i]));
  EXPECT_EQ(Cp437(CreditScreenRows()[13]), RowText(console.screen, 1)) << ScreenDump(console.screen);
  EXPECT_EQ(Cp437(notice[0]), RowText(console.screen, 12));
  // Eleven more full rows bring the notice's first row from 12 to 1; the last has 79 characters
  // and moves nothing.
  for (size_t i = 12; i < notice.size(); ++i) PrintText(console, Cp437(notice[i]));
  ExpectRows(console.screen, notice);
  EXPECT_EQ(std::string(80, ' '), RowText(console.screen, 25));
}

// What the terminal is shown between the waits: the notice and the title rise a row at a time
// (paced, so that it can be seen), and the first-use counter counts up.
TEST(StartUpTest, TheRisingScreensAndTheCounterAreShownStepByStep) {
  TempDirectory directory;
  auto program = MakeProgram(directory.path(), "<enter><enter>");
  program->console.terminal.headless.recordPresented = true;
  ASSERT_EQ(Place::kCatalogueMenu, RunStartUp(*program));
  const std::vector<Screen>& frames = program->console.terminal.headless.presented;
  for (auto rows : {NoticeScreenRows(), TitleScreenRows()}) {
    // The screen's first row climbs from row 23 to row 1, one row a frame.
    std::string first = Cp437(rows[0]);
    int expectedRow = 23;
    for (const Screen& frame : frames) {
      // Each match lowers the awaited row by one and other frames are passed over, so reaching 0
      // takes 23 matches in order, from row 23 up to row 1. The test for 1 or more keeps RowText
      // off row 0.
      if (expectedRow >= 1 && RowText(frame, expectedRow) == first) --expectedRow;
    }
    EXPECT_EQ(0, expectedRow) << Cp437(rows[0]);
  }
  // Halfway up, the credit screen's lower frame edge is still shown above the notice.
  bool halfway = false;
  for (const Screen& frame : frames) {
    // Both rows must stand in the same frame. Credit row 23 has risen 13 rows to row 10, and row
    // 11 between them is what was row 24.
    halfway = halfway || (RowText(frame, 10) == Cp437(CreditScreenRows()[22]) &&
                          RowText(frame, 12) == Cp437(NoticeScreenRows()[0]));
  }
  EXPECT_TRUE(halfway);

  std::vector<int> counts;
  for (const Screen& frame : frames) {
    std::string row10 = RowText(frame, 10);
    // The counter is printed with a leading blank, while the title's own row 10 starts with shade.
    // The cast is needed because a CP437 glyph can be negative as a char, which isdigit does not
    // accept.
    if (row10[0] != ' ' || !std::isdigit(static_cast<unsigned char>(row10[1]))) continue;
    int count = std::atoi(row10.c_str());
    if (counts.empty() || counts.back() != count) counts.push_back(count);
  }
  ASSERT_EQ(500u, counts.size());
  for (int record = 1; record <= 500; ++record) EXPECT_EQ(record, counts[record - 1]);

  // The rise is paced a row at a time; the credit screen, drawn on a clear screen, is not.
  auto alone = MakeProgram(directory.path(), "");
  ShowCreditScreen(*alone);
  EXPECT_EQ(0, alone->console.terminal.headless.pausedMilliseconds);
  ShowNoticeScreen(*alone);
  // 24 steps of 15 ms, 360 in all. The credit screen left the total at 0, so the whole of it
  // belongs to the notice.
  EXPECT_EQ(24 * 15, alone->console.terminal.headless.pausedMilliseconds);
}

TEST(StartUpTest, FirstUseRunsTheBannersThenCreatesTheFiles) {
  TempDirectory directory;
  auto program = MakeProgram(directory.path(), "<snap><enter><snap><up>");
  ASSERT_EQ(Place::kCatalogueMenu, RunStartUp(*program));
  const std::vector<Screen>& snapshots = program->console.terminal.headless.snapshots;
  ASSERT_EQ(2u, snapshots.size());

  // The notice at the first wait, with the blinking request on row 24 from column 5.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(Cp437(NoticeScreenRows()[row - 1]), RowText(snapshots[0], row)) << row;
  }
  std::string request = "    Please press the ENTER key";
  EXPECT_EQ(request, RowText(snapshots[0], 24).substr(0, request.size()));
  EXPECT_TRUE(AttributeBlinks(CellAt(snapshots[0], 24, 5).attribute));
  // The title at the second wait: the notice's request has risen off the screen.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(Cp437(TitleScreenRows()[row - 1]), RowText(snapshots[1], row)) << row;
  }
  EXPECT_EQ(request, RowText(snapshots[1], 24).substr(0, request.size()));

  // Message 16 and the black counter came, then message 7 covered the message line.
  const Screen& screen = program->console.screen;
  std::string row10 = RowText(screen, 10);
  // The counter takes columns 1 to 5 and the title keeps the rest, so substr(5) on both sides
  // compares from column 6. Black on black hides the number, but the cells still hold its
  // characters.
  EXPECT_EQ(" 500 ", row10.substr(0, 5));
  EXPECT_EQ(MakeAttribute(0, 0), CellAt(screen, 10, 1).attribute);
  EXPECT_EQ(Cp437(TitleScreenRows()[9]).substr(5), row10.substr(5));
  std::string message7 = "Reading Skeleton Menu ...";
  // Padded from 25 to 80 characters, so that a remnant of message 16 behind the text would fail.
  EXPECT_EQ(message7 + std::string(80 - message7.size(), ' '), RowText(screen, 24));
  EXPECT_EQ(ReadFile(directory / "SKELETON.MNU"), FormatNamesFile(DefaultNames()));
  EXPECT_EQ(std::string(40000, ' '), ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(DefaultNames(), program->store.names);

  // The start values of the run.
  const char keys[] = "\xC9\xBB\xC8\xBC\xCD\xBA\xAE\xAF\xDF\xDC";
  for (int n = 0; n < 10; ++n) EXPECT_EQ(std::string(1, keys[n]), program->console.functionKeys[n]);
  EXPECT_FALSE(program->console.keyLineOn);
  EXPECT_EQ(std::string(80, ' '), program->editor.savedLine);
  EXPECT_FALSE(program->editor.cursorPositionDisplay);
  EXPECT_EQ(std::string(80, ' '), program->store.rows[23]);
  EXPECT_EQ(0, program->console.terminal.headless.bells);
}

TEST(StartUpTest, ASecondStartShowsOnlyMessage7AndChangesNoFile) {
  TempDirectory directory;
  // Both files are longer than a first use makes them, by 6 and by 64 bytes, so cutting or
  // rewriting either would show in the comparisons at the end.
  std::string names = FormatNamesFile(DefaultNames()) + "filler";
  std::string data = std::string(40000, 'd') + std::string(64, '\0');
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", data);
  // Two keys for the two waits, neither of them the ENTER that the request names.
  auto program = MakeProgram(directory.path(), "x<up>");
  ASSERT_EQ(Place::kCatalogueMenu, RunStartUp(*program));
  const Screen& screen = program->console.screen;
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(Cp437(TitleScreenRows()[row - 1]), RowText(screen, row)) << row;
  }
  EXPECT_EQ("Reading Skeleton Menu ...", RowText(screen, 24).substr(0, 25));
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
}

TEST(StartUpTest, AQuickStartGoesStraightToTheFilesWithoutBannersOrWaits) {
  struct Case {
    const char* what;
    bool firstUse;
  } cases[] = {{"first use", true}, {"files present", false}};
  for (const Case& c : cases) {
    // A new directory for each case, as a first use leaves both files behind.
    TempDirectory directory;
    if (!c.firstUse) {
      WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
      WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
    }
    // The one key is left for the catalogue: no banner wait took it.
    auto program = MakeProgram(directory.path(), "x");
    program->quick = true;
    ASSERT_EQ(Place::kCatalogueMenu, RunStartUp(*program)) << c.what;
    EXPECT_EQ(1u, program->console.terminal.headless.script.size()) << c.what;
    const Screen& screen = program->console.screen;
    for (int row = 1; row <= 23; ++row) {
      // Without banners the screen stays blank, except that creating the files still leaves its
      // counter in columns 1 to 5.
      std::string expected(80, ' ');
      if (c.firstUse && row == 10) expected.replace(0, 5, " 500 ");  // the record counter
      EXPECT_EQ(expected, RowText(screen, row)) << c.what << ", row " << row << "\n"
                                                << ScreenDump(screen);
    }
    EXPECT_EQ("Reading Skeleton Menu ...", RowText(screen, 24).substr(0, 25)) << c.what;
    EXPECT_EQ(DefaultNames(), program->store.names) << c.what;
    EXPECT_EQ(std::string(1, '\xC9'), program->console.functionKeys[0]) << "F1 is set as ever";
  }
}

}  // namespace
}  // namespace keyform
