#pragma once
// One run of keyform: every state record, owned in one place so that tests can run many. It sits
// below every feature folder, so features include it without reaching up into shell/.
#include <filesystem>

#include "console/console.h"
#include "editor/editor_state.h"
#include "field/field.h"
#include "store/store.h"

namespace keyform {

struct Program {
  Console console;
  FieldState field;
  Store store;
  EditorState editor;
  std::filesystem::path directory;  ///< where SKELETON.MNU, .DAT and .BAS live
  bool quick = false;  ///< start without the three banner screens and their waits
};

}  // namespace keyform
