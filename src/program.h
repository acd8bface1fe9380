#pragma once
// One run of keyform: every state record, owned in one place so that tests can run many. It sits
// below every feature folder, so features include it without reaching up into shell/.
#include <filesystem>
#include <string_view>

#include "console/console.h"
#include "editor/editor_state.h"
#include "field/field.h"
#include "store/file_replace.h"
#include "store/store.h"

namespace keyform {

struct Program {
  Console console;
  FieldState field;
  Store store;
  EditorState editor;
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

}  // namespace keyform
