#pragma once
// The design editor's record, held by the run below the features like the store, since most of
// it lasts from one entry of the editor to the next.
#include <string>

#include "console/console.h"

namespace keyform {

/// The design editor's state; savedLine, cursorPositionDisplay, keyCode, blinkCount and
/// cursorText carry over between entries for the whole run.
struct EditorState {
  std::string savedLine = std::string(80, ' ');
  bool cursorPositionDisplay = false;  ///< row 25 shows the status line instead of the key line
  int cursorRow = 1;                   ///< 1 to 24 between passes
  int cursorColumn = 1;                ///< 1 to 80 between passes, never 80 on row 24
  int extendedCode = 0;                ///< scan code handled in the current pass, 0 for none
  int keyCode = 0;                     ///< first character of the last classified key, 0 if extended
  int blinkCount = 0;                  ///< 0 to 11
  std::string cursorText = std::string(1, kCursorGlyph);
};

}  // namespace keyform
