#pragma once
// One run of keyform: every state record, owned in one place so that tests can run many. It sits
// below every feature folder, so features include it without reaching up into shell/.
#include <filesystem>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "field/field.h"
#include "store/editor_state.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"
#include "store/store.h"

namespace keyform {

struct Program {
  Console console;
  FieldState field;
  Store store;
  EditorState editor;
  RecoveryKeeper recovery;  ///< the copy of unsaved work kept against a crash
  FileDirectory directory;  ///< where SKELETON.MNU, .DAT and .BAS live
  bool quick = false;  ///< start without the three banner screens and their waits
};

// Short forms for the callers that hold the whole program; the procedures take only the records
// they touch, so the folders below need not know Program.

/// RunField on the program's console and field state.
inline const FieldResult& RunField(Program& program, std::string_view controlString,
                                   std::string_view defaultText = "", int slot = 0) {
  return RunField(program.console, program.field, controlString, defaultText, slot);
}

/// KeepRecovery on the program's store and directory at the time of its terminal's clock.
inline std::optional<FileError> KeepRecovery(Program& program, bool promptly) {
  const Terminal& terminal = program.console.terminal;
  return KeepRecovery(program.recovery, program.store, program.directory, ClockNow(terminal),
                      WallClockNow(terminal), promptly);
}

}  // namespace keyform
