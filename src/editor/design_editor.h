#pragma once
#include <string>

namespace keyform {

struct EditorState;
struct Program;
struct Store;

/// Function-menu choice 2: help screen and pause, then the full-screen editor on the current
/// skeleton until ESC. Leaves the key line off and the colours 7 on 0 with the skeleton's border.
void RunDesignEditor(Program& program);

/// The editor's entry: help screen and pause, the skeleton redrawn, the cursor at row 1,
/// column 1 and row 25 chosen. RunDesignEditor is this followed by passes until one says stop.
void EnterDesignEditor(Program& program);
/// One pass of the key loop: reads at most one key and handles it; false once ESC was pressed.
bool RunDesignEditorPass(Program& program);

/// Moves the cursor for scan code `extendedCode` (Home, Up, Down, Left, Right; others stay),
/// wrapping between rows 1 and 24 and keeping it off row 24, column 80.
void MoveCursor(EditorState& editor, int extendedCode);

/// Row 25's status text (76 characters): cursor row and column and the first 21 characters of
/// the current skeleton's name.
std::string StatusLineText(const EditorState& editor, const Store& store);

}  // namespace keyform
