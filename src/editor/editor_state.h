#pragma once
#include <string>

namespace keyform {

/// The design editor's state; what carries over between entries is kept here for the run.
struct EditorState {
  std::string savedLine = std::string(80, ' ');
  bool cursorPositionDisplay = false;
  int cursorRow = 1;
  int cursorColumn = 1;
  int extendedCode = 0;
  int keyCode = 0;
  int blinkCount = 0;
  std::string cursorText = std::string(1, '\x08');
};

}  // namespace keyform
