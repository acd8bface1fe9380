/*
 * Runs the home screen as a loop: draw the frame and the names, read a choice, then rename, select
 * or end the program. Renaming edits the names in the store one field at a time and comes back to
 * the loop, which draws everything again; selecting loads a skeleton and leaves for the function
 * menu. The printed lines and the edit fields compute their positions separately, so the two
 * layouts have to be changed together.
 */
#include "shell/catalogue_menu.h"

#include <cassert>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/number.h"
#include "field/field.h"
#include "file_screens/file_report.h"
#include "file_screens/skeleton_screens.h"
#include "program.h"
#include "shell/function_menu.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

// clang-format off
constexpr std::string_view kFrameRows[] = {
    "╔═══════════════════════════════════════════════════════════════╗",
    "║    Menu of SKELETONS                                          ║",
    "║                                                               ║",
    "║    There are 20 Skeletons listed below.  You may:             ║",
    "║                                                               ║",
    "║    1. Change the Skeleton Names (type 1 and press ENTER)      ║",
    "║                                                               ║",
    "║    2. Select a Skeleton to be processed (type 2 and press     ║",
    "║       ENTER).                                                 ║",
    "║                                                               ║",
    "╚═══════════════════════════════════════════════════════════════╝",
};
// clang-format on

std::string RightAligned(int number, size_t width) {
  // The number must not have more digits than the width: the subtraction is unsigned and would
  // wrap to a huge count.
  std::string digits = std::to_string(number);
  return std::string(width - digits.size(), ' ') + digits;
}

// Cuts or pads to one fixed length, so that the right-hand name starts in the same column whatever
// the left one holds.
std::string ShownName(const std::string& name) {
  std::string shown = name.substr(0, kShownNameLength);
  shown.resize(kShownNameLength, ' ');
  return shown;
}

}  // namespace

std::span<const std::string_view> CatalogueFrameRows() { return kFrameRows; }

std::string CatalogueNamesLine(const Program& program, int i) {
  const auto& names = program.store.names;
  return " " + RightAligned(i, 2) + "  " + ShownName(names[i - 1]) + std::string(6, ' ') + " " +
         RightAligned(i + 10, 2) + "  " + ShownName(names[i + 9]);
}

void ShowCatalogueScreen(Program& program) {
  Console& console = program.console;
  for (std::string_view row : kFrameRows) PrintLine(console, Cp437FromUtf8(row));
  PrintLine(console, "");
  for (int i = 1; i <= 10; ++i) {
    // Names may hold control bytes, so they are printed as glyphs; the line end is sent separately
    // because it has to act as one.
    PrintGlyphs(console, CatalogueNamesLine(program, i));
    PrintLine(console, "");
  }
}

// Names 1 to 10 fill rows 13 to 22 on the left, and 11 to 20 the same rows on the right: 2 + 11 is
// 13 again.
int NameRow(int n) { return n <= 10 ? 12 + n : 2 + n; }
// A blank, two digits and two blanks put the left name in column 6; 30 name characters, 6 blanks
// and another 5 put the right one in column 47.
int NameColumn(int n) { return n <= 10 ? 6 : 47; }

std::string NameControlString(int n) {
  return RightAligned(NameRow(n), 2) + RightAligned(NameColumn(n), 2) + RightAligned(kNameLength, 2) +
         "01Aw";
}

void ChangeSkeletonNames(Program& program) {
  RunField(program, "23010115Ow");
  RunField(program, "24010113Ow");
  auto& names = program.store.names;
  // Set before the first edit and cleared only after a successful rewrite, so it stays set when
  // the write fails.
  program.store.renaming = true;
  for (int n = 1; n <= kSkeletons; ++n) {
    const FieldResult& result = RunField(program, NameControlString(n), names[n - 1], 0);
    // Leaving before the store below drops what was typed in the current field; names finished
    // earlier keep their changes, and the file is still rewritten.
    if (result.lastKey == kEscapeCode) break;
    // An emptied field counts as no change: a name can never become empty.
    if (!result.isEmpty && names[n - 1] != result.text) {
      names[n - 1] = result.text;
      KeepRecoveryNow(program);
    }
  }
  // The names stay as typed, and unsaved: the end of a run that comes before the next
  // successful rewrite tries again.
  if (std::optional<FileError> error = WriteSkeletonNames(program.store, program.directory)) {
    ShowFileErrorUntilKey(program.console, *error);
    return;
  }
  program.store.renaming = false;
  NoteNamesOnDisk(program.recovery, program.store);
  KeepRecoveryNow(program);
}

void SelectSkeleton(Program& program) {
  RunField(program, "24010103Ow");
  // Range 4 admits only 1 to 20, and two characters hold no fraction within it.
  int number = static_cast<int>(RoundHalfAway(RunField(program, "24700204NwMD").value));
  // The field's range is what keeps the number valid; the assert disappears in builds with NDEBUG.
  assert(number >= 1 && number <= kSkeletons);
  EndOnFileError(LoadSkeleton(program, number));
  NoteSkeletonOnDisk(program.recovery, program.store);
}

Place RunCatalogueMenu(Program& program) {
  Console& console = program.console;
  for (;;) {
    ClearScreen(console);
    SetColor(console, 7, 0);
    ShowCatalogueScreen(program);
    RunField(program, "23600108Ow");
    switch (RunField(program, "24110105KwMD").choice) {
      case 1:
        ChangeSkeletonNames(program);
        break;
      case 2:
        SelectSkeleton(program);
        return Place::kFunctionMenu;
      default:
        return ExitProgram(program);
    }
  }
}

}  // namespace keyform
