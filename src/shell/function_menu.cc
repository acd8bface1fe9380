/*
 * Runs the function menu for the loaded skeleton: draws the rows, waits for a choice, runs that
 * feature and draws again, until the choice that saves. Control leaves by return value: the Place
 * handed back tells the loop behind RunProgram which menu comes next. A failed write is shown to
 * the user and the run goes on with the work still in Program. The recovery file is brought up to
 * date before the menu waits and again after a successful save.
 */
#include "shell/function_menu.h"

#include "colours/colour_screen.h"
#include "console/console.h"
#include "editor/design_editor.h"
#include "editor/fill.h"
#include "field/field.h"
#include "file_screens/file_report.h"
#include "file_screens/skeleton_screens.h"
#include "keys/special_keys.h"
#include "program.h"
#include "store/skeleton_files.h"
#include "writer/basic_writer.h"

namespace keyform {
namespace {

// clang-format off
constexpr std::string_view kMenuRows[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║           ╔════════════════════════════════════════════════════╗             ║",
    "║           ║       Change Skeleton - Menu of Functions          ║             ║",
    "║           ╚════════════════════════════════════════════════════╝             ║",
    "║                                                                              ║",
    "║               1.  Change Function Key values                                 ║",
    "║                                                                              ║",
    "║               2.  Design/Change the Skeleton                                 ║",
    "║                                                                              ║",
    "║               3.  Create BASIC program lines (creates file: SKELETON.BAS)    ║",
    "║                                                                              ║",
    "║               4.  Turn on Cursor Position Display                            ║",
    "║                                                                              ║",
    "║               5.  Turn on Function Key Display                               ║",
    "║                                                                              ║",
    "║               6.  Fill Skeleton with Blanks                                  ║",
    "║                                                                              ║",
    "║               7.  Change Skeleton Colors                                     ║",
    "║                                                                              ║",
    "║               8.  Return to Menu of Skeletons                                ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "                                                                                ",
    "                                                                               ",
};
// clang-format on

}  // namespace

// The span views a constant array, so it stays valid for the whole run. Sizes are in bytes, not
// columns: a box character takes three bytes in UTF-8, so the top border of 80 characters has a
// size() of 240.
std::span<const std::string_view> FunctionMenuRows() { return kMenuRows; }

// Does not clear the screen itself; without the clear in RunFunctionMenu the panel would start
// wherever the last feature left the cursor.
void ShowFunctionMenuScreen(Program& program) {
  PrintPanel(program.console, kMenuRows);
}

Place SaveAndReturn(Program& program) {
  // The skeleton stays in memory and the menu comes back, so the user can make room or
  // fix the permissions and save again.
  if (std::optional<FileError> error = SaveSkeleton(program)) {
    ShowFileErrorUntilKey(program.console, *error);
    // `loaded` is still true here, so if the input ends before a later save succeeds,
    // SaveUnsavedWork tries this skeleton once more.
    return Place::kFunctionMenu;
  }
  // The skeleton is noted as stored first, then marked as not loaded, and only then is the
  // recovery file brought up to date, so that it no longer counts this skeleton as unsaved work.
  NoteSkeletonOnDisk(program.recovery, program.store);
  // Keeps the end of the run from writing the same skeleton a second time.
  program.store.loaded = false;
  KeepRecoveryNow(program);
  return Place::kCatalogueMenu;
}

// Writes nothing to disk: kEnd stops the menu loop, and RunProgram then tries names that a failed
// renaming left unsaved.
Place ExitProgram(Program& program) {
  Console& console = program.console;
  ClearScreen(console);
  PrintLine(console, kEndedLine);
  SetCursorShape(console, 1, 9);
  return Place::kEnd;
}

void KeepRecoveryNow(Program& program) {
  if (std::optional<FileError> error = KeepRecovery(program, true)) {
    ShowRecoveryFailure(program.console, *error);
  }
}

Place RunFunctionMenu(Program& program) {
  for (;;) {
    // What the last choice changed (the editor, the fill, the colours, the writer's cut of row
    // 24) is kept before the menu waits: nothing else wakes it before the next key. A failure
    // is told over the menu.
    ClearScreen(program.console);
    ShowFunctionMenuScreen(program);
    KeepRecoveryNow(program);
    RunField(program, "24010117Ow");
    // Only this second field's choice steers the menu; the result of the one before it is dropped.
    switch (RunField(program, "24600102KwMD").choice) {
      case 1:
        RunSpecialCharacterKeys(program.console, program.field);
        break;
      case 2:
        RunDesignEditor(program);
        break;
      case 3:
        if (std::optional<FileError> error = RunBasicWriter(program)) {
          ShowFileErrorUntilKey(program.console, *error);
        }
        break;
      case 4:
        // Choices 4 and 5 share this one flag, so picking either undoes the other.
        program.editor.cursorPositionDisplay = true;
        break;
      case 5:
        program.editor.cursorPositionDisplay = false;
        break;
      case 6:
        FillWithBlanks(program);
        break;
      case 7:
        RunColourScreen(program);
        break;
      // Choice 8 lands here. After a failed save this returns kFunctionMenu, and the outer loop
      // starts the menu afresh instead of calling it from within.
      default:
        return SaveAndReturn(program);
    }
  }
}

}  // namespace keyform
