/*
 * Draws the opening screens, offers back work that an earlier run left unsaved, and fills the
 * shared Program state before the catalogue menu takes over. RunStartUp drives it: the recovery
 * offer comes first, then the banners unless the run is quick, and last the skeleton files are
 * prepared and their names read. That order matters, because a restore writes into the same files
 * that are read afterwards. The offer redraws its whole screen from the recovery contents and a
 * small state value each time round, until a restore succeeds or the work is discarded. The panels
 * are fixed tables of UTF-8 rows, also handed out as spans.
 */
#include "shell/start_up.h"

#include <array>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_codes.h"
#include "field/field.h"
#include "file_screens/file_report.h"
#include "file_screens/skeleton_screens.h"
#include "program.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

#ifndef KEYFORM_VERSION
#error "KEYFORM_VERSION comes from the project's version in CMakeLists.txt"
#endif

// The credit screen's version line, the one version --version, the man page and the package
// show: centred inside the frame.
constexpr std::string_view kVersionLine = "Version " KEYFORM_VERSION;
// One column on the screen but three bytes in UTF-8, so its size() counts bytes and must not be
// taken for a width.
constexpr std::string_view kFrameSide = "║";
// Columns between the two frame sides. The row is filled here with ASCII only, so this is also its
// number of bytes.
constexpr size_t kInsideFrame = 78;
// A longer version line would make the unsigned subtraction in VersionRow wrap round instead of
// giving a left margin.
static_assert(kVersionLine.size() <= kInsideFrame);

// Builds the row at compile time as bytes: 3 + 78 + 3 = 84 of them for 80 columns. The two margins
// and the text must add up to exactly 78, or the array is left with zero bytes or overrun, and an
// overrun does not compile.
consteval std::array<char, 2 * kFrameSide.size() + kInsideFrame> VersionRow() {
  std::array<char, 2 * kFrameSide.size() + kInsideFrame> row{};
  size_t at = 0;
  auto put = [&](std::string_view text) {
    for (char c : text) row[at++] = c;
  };
  // Half the free space, rounded down; the loop after the text fills whatever remains, so an odd
  // column goes to the right. A 13-character line leaves 65 columns: 32 before it and 33 after it.
  size_t left = (kInsideFrame - kVersionLine.size()) / 2;
  put(kFrameSide);
  for (size_t i = 0; i < left; ++i) put(" ");
  put(kVersionLine);
  for (size_t i = left + kVersionLine.size(); i < kInsideFrame; ++i) put(" ");
  put(kFrameSide);
  return row;
}
// Kept as a named constant because the credit table holds a view into it. The array has no
// terminating zero, so that view needs the explicit length.
constexpr auto kVersionRow = VersionRow();

// clang-format off
constexpr std::string_view kCreditRows[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║    █   █ █████ █   █ █████  ███  ████  █   █                                 ║",
    "║    █  █  █      █ █  █     █   █ █   █ ██ ██                                 ║",
    "║    ███   ████    █   ████  █   █ ████  █ █ █                                 ║",
    "║    █  █  █       █   █     █   █ █  █  █   █                                 ║",
    "║    █   █ █████   █   █      ███  █   █ █   █                                 ║",
    "║                                                                              ║",
    "║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║",
    "║               KEYFORM  -  Screen Skeleton Generator for BASIC                ║",
    std::string_view(kVersionRow.data(), kVersionRow.size()),
    "║                      Written by the keyform developers                       ║",
    "║                     Copyright (c) the keyform developers                     ║",
    "║                      Free to copy, to use and to share                       ║",
    "║                                                                              ║",
    "║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║",
    "║    ████   ███   ████ ▄▄▄▄▄  ████                                             ║",
    "║    █   █ █   █ █       █   █                                                 ║",
    "║    ████  █████  ███    █   █                                                 ║",
    "║    █   █ █   █     █   █   █                                                 ║",
    "║    ████  █   █ ████  █████  ████                                             ║",
    "║                                                                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "                                                                               ",
};

constexpr std::string_view kNoticeRows[] = {
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓ ║»»» F R E E   S O F T W A R E «««║ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "▓▓                    ╚═════════════════════════════════╝                     ▓▓",
    "▓▓                             Dear Programmers:                              ▓▓",
    "▓▓                             ═════════════════                              ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          This program is free software: you may copy it, use it and give   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          it away as often as you like, without charge.                     ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          The BASIC lines it writes are yours: merge them into your own     ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          programs and share or sell those programs; no permission and no   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          credit are needed.                                                ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          If keyform saves you time, please contribute in return: report    ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          a fault, suggest an improvement or send a change to the keyform   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          developers, so that every BASIC programmer gains from it.         ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "                                                                               ",
};

constexpr std::string_view kTitleRows[] = {
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                          ╔═════════════════════╗                           ▓▓",
    "▓▓                          ║  K E Y F O R M      ║                           ▓▓",
    "▓▓                          ║  S K E L E T O N    ║                           ▓▓",
    "▓▓                          ║  G E N E R A T O R  ║                           ▓▓",
    "▓▓                          ╚═════════════════════╝                           ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          This utility allows BASIC Programmers to Design and Change        ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          SKELETON Screens in a Fast, Easy and Flexible way.  Created       ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          screens are transformed into actual BASIC program STATEMENTS      ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          that are MERGED into your BASIC program (the screen you are       ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          looking at now was created using this utility).                   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "                                                                               ",
};
// The offer of an earlier run's unsaved work; what it holds is written into rows 6 to 20.
constexpr std::string_view kRecoveryRows[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║           ╔════════════════════════════════════════════════════╗             ║",
    "║           ║                 Unsaved Work Found                 ║             ║",
    "║           ╚════════════════════════════════════════════════════╝             ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║    R.  Restore it into SKELETON.DAT and SKELETON.MNU                         ║",
    "║    D.  Discard it                                                            ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "                                                                               ",
};
// clang-format on

// F1 to F10 type these box-drawing characters until the user assigns others.
constexpr unsigned char kStartFunctionKeys[10] = {201, 187, 200, 188, 205, 186, 174, 175, 223, 220};

// A rising screen moves up one row at a time: slow enough to be seen, a row in this long.
constexpr int kRiseMillisecondsPerRow = 15;

// Where rows scroll in from the bottom, each scroll is shown as it happens.
void DrawBanner(Program& program, std::span<const std::string_view> rows, bool rises) {
  SetColor(program.console, 7, 0, 0);
  // A delay of 0 prints the panel with no pause between rows; a rising one waits 15 ms for each
  // row that scrolls, at most 360 ms for a panel of 24 rows.
  PrintPanel(program.console, rows, rises ? kRiseMillisecondsPerRow : 0);
}

// Lines the texts up with the R and D choices, whose letters stand in column 6 of the panel.
constexpr int kRecoveryTextColumn = 6;
// Ten names from row 11 end on row 20, just above the R choice on row 21. Changing either number,
// or the panel, means checking the others.
constexpr int kRecoveryNamesRow = 11;
constexpr int kRecoveryNamesPerColumn = 10;
// A login name is cut to this on the offer, so that the line stays inside the frame.
constexpr size_t kShownUserLength = 16;

// Pads with a space on the left so that numbers line up: 7 gives " 7" and 12 gives "12". The size
// test keeps the unsigned subtraction from wrapping for three digits or more.
std::string TwoDigits(int number) {
  std::string digits = std::to_string(number);
  return std::string(digits.size() < 2 ? 2 - digits.size() : 0, ' ') + digits;
}

// Text from another run (names) is drawn glyph by glyph: nothing in it may move the cursor.
void PutText(Console& console, int row, int column, std::string_view text) {
  Locate(console, row, column);
  PrintGlyphs(console, text);
}

// The name of skeleton `number` as the user will see it after restoring: the kept one, or the
// one SKELETON.MNU holds; nothing when that file cannot be read.
std::string KeptSkeletonName(const Program& program, const RecoveryContents& contents) {
  // Skeleton numbers start at 1 and the arrays at 0. A number of 0, which means that no skeleton
  // was kept, would index outside the array, so the caller must rule it out first.
  if (contents.names[contents.number - 1]) return *contents.names[contents.number - 1];
  std::array<std::string, kSkeletons> names;
  if (ReadNamesFile(program.directory, names)) return "";
  return names[contents.number - 1];
}

// Where an R that failed has left the catalogue; the offer tells it and what D then does.
enum class RestoreState { kNotTried, kNothingWritten, kSkeletonOnly };

// Draws everything afresh, so it can follow an error message or a failed restore without knowing
// what is on the screen. The panel goes down first because the texts are written over its blank
// rows. Row 5 stays empty until an R has failed.
void ShowRecoveryScreen(Program& program, const RecoveryContents& contents, RestoreState state) {
  Console& console = program.console;
  ClearScreen(console);
  SetColor(console, 7, 0, 0);
  PrintPanel(console, kRecoveryRows);
  if (state == RestoreState::kNothingWritten) {
    PutText(console, 5, kRecoveryTextColumn, "R stopped: nothing was written.");
  } else if (state == RestoreState::kSkeletonOnly) {
    PutText(console, 5, kRecoveryTextColumn,
            "R stopped: SKELETON.DAT has the skeleton back, SKELETON.MNU not the names.");
    // Written over the panel's own D line on row 22. It starts in the same column and is longer,
    // so nothing of the old wording shows through.
    PutText(console, 22, kRecoveryTextColumn,
            "D.  Discard the names; SKELETON.DAT keeps the restored skeleton");
  }
  PutText(console, 6, kRecoveryTextColumn,
          "Left unsaved at " + RecoveryTimeText(contents.time) + " by " +
              contents.user.substr(0, kShownUserLength) + " (keyform process " +
              std::to_string(contents.pid) + "):");
  // Number 0 stands for a recovery that holds names alone; testing it here is what keeps
  // KeptSkeletonName within its arrays.
  PutText(console, 8, kRecoveryTextColumn,
          contents.number == 0
              ? "No skeleton; only names typed in the catalogue."
              : "Skeleton " + TwoDigits(contents.number) + "  " +
                    KeptSkeletonName(program, contents).substr(0, kShownNameLength));
  // Counts the names drawn, not the skeletons passed, so that the list has no gaps. The count
  // gives the place: the 13th name has shown at 12, so it goes to column 6 + 1 * 37 = 43 and row
  // 11 + 2 = 13.
  int shown = 0;
  for (int n = 1; n <= kSkeletons; ++n) {
    if (!contents.names[n - 1]) continue;
    int column = kRecoveryTextColumn + (shown / kRecoveryNamesPerColumn) * 37;
    PutText(console, kRecoveryNamesRow + shown % kRecoveryNamesPerColumn, column,
            TwoDigits(n) + "  " + contents.names[n - 1]->substr(0, kShownNameLength));
    ++shown;
  }
  // The heading stands above the list but is written after it, since its wording depends on
  // whether the loop found a name.
  PutText(console, 10, kRecoveryTextColumn,
          shown == 0 ? "No names were changed." : "Names typed in the catalogue:");
  PutText(console, 24, 1, "Type R to restore the unsaved work or D to discard it.");
}

// The answer typed at the offer: 'R' or 'D'. Every other key rings the bell; nothing of a paste
// is an answer (a text pasted there by mistake must not restore or discard the work), and a
// paste rings it once.
char ReadOfferAnswer(Console& console) {
  // True from the first pasted key until a typed one arrives. Two pastes with no typed key between
  // them therefore ring the bell once.
  bool inPaste = false;
  for (;;) {
    Key key = WaitForWholeKey(console);
    if (key.pasted) {
      if (!inPaste) Beep(console);
      inPaste = true;
      continue;
    }
    inPaste = false;
    // An extended key may carry a code that equals a letter's, such as 68 for D. Turning it into 0
    // makes it ring the bell instead of discarding the work.
    int code = key.extended ? 0 : key.code;
    if (code == 'r' || code == 'R') return 'R';
    if (code == 'd' || code == 'D') return 'D';
    Beep(console);
  }
}

// Until R or D: R writes the work into the skeleton files and removes the recovery file,
// D only removes it. A write that fails is told on row 24 and the choice is offered again,
// saying what the failed R left written.
void OfferRecovery(Program& program, const FoundRecovery& found) {
  const RecoveryContents& contents = found.contents;
  Console& console = program.console;
  // Lives outside the loop so that the outcome of one failed R is still known when the offer is
  // drawn again.
  RestoreState state = RestoreState::kNotTried;
  for (;;) {
    ShowRecoveryScreen(program, contents, state);
    if (ReadOfferAnswer(console) == 'R') {
      // Fresh for each attempt and set by RestoreRecovery, whose error alone does not tell how far
      // the writing got.
      bool recordsWritten = false;
      if (std::optional<FileError> error = RestoreRecovery(contents, program.directory, recordsWritten)) {
        // A skeleton written once stays written: another R writes it again, D leaves it.
        if (recordsWritten) state = RestoreState::kSkeletonOnly;
        // Only a first failure can give kNothingWritten. If one R wrote the skeleton and the next
        // fails before writing it, the state stays kSkeletonOnly, because the earlier write still
        // stands.
        if (state == RestoreState::kNotTried) state = RestoreState::kNothingWritten;
        ShowFileErrorUntilKey(console, *error);
        // Skips the removal below, so the recovery file outlives a failed restore and R can be
        // tried again.
        continue;
      }
    }
    // Reached by D and by an R that succeeded. A removal that fails is shown to the user, but
    // start-up goes on.
    if (std::optional<FileError> error = RemoveRecoveryFile(program.directory, found.file)) {
      ShowFileErrorUntilKey(console, *error);
    }
    // The next screen may not cover the offer: a quick run draws no banner after it.
    ClearScreen(console);
    return;
  }
}

}  // namespace

// The bare panel, without the texts that ShowRecoveryScreen writes into it. Like the three below,
// the span points at a constant table and stays valid for the whole run.
std::span<const std::string_view> RecoveryScreenRows() { return kRecoveryRows; }

std::span<const std::string_view> CreditScreenRows() { return kCreditRows; }
std::span<const std::string_view> NoticeScreenRows() { return kNoticeRows; }
std::span<const std::string_view> TitleScreenRows() { return kTitleRows; }

// Printed at once, while the notice and title screens rise.
void ShowCreditScreen(Program& program) { DrawBanner(program, kCreditRows, false); }
void ShowNoticeScreen(Program& program) { DrawBanner(program, kNoticeRows, true); }
void ShowTitleScreen(Program& program) { DrawBanner(program, kTitleRows, true); }

// Returns the place where the program goes next. It ends the run by throwing when the recovery
// file cannot be read, before any skeleton file is touched here.
Place RunStartUp(Program& program) {
  Console& console = program.console;
  ClearScreen(console);
  ShowKeyLine(console, false);
  SetWidth(console, 80);
  SetColor(console, 7, 0);
  SetCursorShape(console, 14, 1);
  // An earlier run's unsaved work comes first; a recovery file keyform cannot read is left as
  // it is and ends the run, so that no later write replaces it.
  FoundRecovery found = ReadRecoveryFile(program.directory);
  // Handled before the names are read further down, so that restored names are the ones loaded.
  if (found.present) {
    if (found.error) {
      throw ProgramEnd::Failure(FileErrorReport(*found.error) +
                                "; it is left as it is: move it away to start keyform here");
    }
    OfferRecovery(program, found);
    // The offer and its error messages set colours of their own; this puts back the pair chosen
    // above.
    SetColor(console, 7, 0);
  }
  // A quick run leaves out the three banners and their fields only; the keys, tables and files
  // below are set up in both cases.
  if (!program.quick) ShowCreditScreen(program);
  for (int n = 1; n <= 10; ++n) {
    // The cast is needed because codes such as 201 do not fit a signed char. Each key gets a
    // string of one byte.
    SetFunctionKey(console, n, std::string(1, static_cast<char>(kStartFunctionKeys[n - 1])));
  }
  program.editor.savedLine = std::string(80, ' ');
  LoadFieldTables(program.field.tables);
  // The credit screen was drawn before the keys and tables were set up, so its field comes first
  // here; the other two screens are each drawn just before their own.
  if (!program.quick) {
    RunField(program, "24054020OwE");
    ShowNoticeScreen(program);
    RunField(program, "24050101OwBP");
    ShowTitleScreen(program);
    RunField(program, "24050101OwBP");
  }

  Store& store = program.store;
  // Every text starts as blanks of its full length, 30 for a name and kRecordLength for a row,
  // before anything is read from disk.
  store.names = BlankTexts<kSkeletons>(30);
  store.rows = BlankTexts<kSkeletonRows>(kRecordLength);
  store.colourRecord = std::string(kRecordLength, ' ');
  // The files are prepared before the names are read from them.
  EndOnFileError(PrepareSkeletonFiles(program));
  EndOnFileError(ReadSkeletonNames(program));
  // Takes the names just loaded as those on disk, so it has to follow the read.
  NoteNamesOnDisk(program.recovery, store);
  // Switched on last, once the store has its starting contents and the names on disk are noted.
  program.recovery.active = true;
  return Place::kCatalogueMenu;
}

}  // namespace keyform
