#include "editor/design_editor.h"

#include <cassert>
#include <cstdio>
#include <optional>

#include "console/key_codes.h"
#include "editor/help_screen.h"
#include "editor/line_ops.h"
#include "field/field.h"
#include "program.h"

namespace keyform {
namespace {

constexpr int kDoubleQuote = '"';
constexpr int kLastRow = 24;
constexpr int kLastColumn = 80;
constexpr int kStatusNameWidth = 21;

char& StoredCharacter(Program& program) {
  const EditorState& editor = program.editor;
  std::string& row = program.store.rows[editor.cursorRow - 1];
  assert(editor.cursorColumn >= 1 && editor.cursorColumn <= static_cast<int>(row.size()));
  return row[editor.cursorColumn - 1];
}

// Runs the line operation of `extendedCode` on the cursor row; false when it is none of them.
bool RunLineOperation(Program& program, int extendedCode) {
  int row = program.editor.cursorRow;
  switch (extendedCode) {
    case kAltS: SaveLine(program, row); return true;
    case kAltD: DeleteLine(program, row); return true;
    case kAltR: ReplaceLine(program, row); return true;
    case kAltI: InsertLine(program, row); return true;
    case kAltE: EraseLine(program, row); return true;
    default: return false;
  }
}

void StoreTypedCharacter(Program& program, int code) {
  EditorState& editor = program.editor;
  char character = static_cast<char>(code);
  StoredCharacter(program) = character;
  Locate(program.console, editor.cursorRow, editor.cursorColumn);
  PrintText(program.console, std::string(1, character));
}

// Puts the cell's own character back before the cursor leaves it.
void UncoverCell(Program& program) {
  Locate(program.console, program.editor.cursorRow, program.editor.cursorColumn);
  PrintText(program.console, std::string(1, StoredCharacter(program)));
}

void AdvanceBlink(Program& program) {
  EditorState& editor = program.editor;
  ++editor.blinkCount;
  bool glyphShown = editor.blinkCount < 3 || editor.blinkCount > 6;
  editor.cursorText = std::string(1, glyphShown ? kCursorGlyph : StoredCharacter(program));
}

void DrawCursor(Program& program) {
  EditorState& editor = program.editor;
  Locate(program.console, editor.cursorRow, editor.cursorColumn);
  PrintText(program.console, editor.cursorText);
  if (editor.blinkCount > 10) editor.blinkCount = 0;
}

void ShowStatusLine(Program& program) {
  Console& console = program.console;
  if (console.keyLineOn) ShowKeyLine(console, false);
  Locate(console, 25, 1);
  // The name may hold control codes; as text of its own it shows them as glyphs.
  PrintGlyphs(console, StatusLineText(program));
  Locate(console, program.editor.cursorRow, program.editor.cursorColumn);
}

// The end of every pass: the blink, the cursor cell, the status line.
void FinishPass(Program& program, bool blink) {
  if (blink) AdvanceBlink(program);
  DrawCursor(program);
  if (program.editor.cursorPositionDisplay) ShowStatusLine(program);
}

void RunKeylessPass(Program& program) {
  program.editor.extendedCode = 0;
  FinishPass(program, true);
}

// How many key-less passes from now leave the screen as it is and ring nothing, counted on a
// copy that shows nothing; past a whole blink cycle of them, nothing would ever change.
int SilentPasses(const Program& program) {
  constexpr int kEnough = 100;
  Program copy = program;
  copy.console.terminal = Terminal{};
  int passes = 0;
  while (passes < kEnough) {
    RunKeylessPass(copy);
    if (copy.console.screen != program.console.screen || copy.console.terminal.bells != 0) break;
    ++passes;
  }
  return passes;
}

}  // namespace

bool RunDesignEditorPass(Program& program) {
  Console& console = program.console;
  EditorState& editor = program.editor;
  editor.extendedCode = 0;
  // On the real terminal, one wait spans the passes that would change nothing; those that
  // passed before a key are run before it, so the blink counts on as if polled.
  int passes = MayWaitLong(console) ? 1 + SilentPasses(program) : 1;
  KeyWait wait = ReadKeyWithin(console, passes);
  int missed = wait.key ? wait.passes : wait.passes - 1;
  for (int i = 0; i < missed; ++i) RunKeylessPass(program);
  std::optional<Key> key = wait.key;
  bool blink = true;
  if (key && !key->extended && key->code == kEscapeCode) {
    ShowKeyLine(console, false);
    SetColor(console, 7, 0);
    return false;
  }
  if (key && (key->extended || key->code != kDoubleQuote)) {
    bool enter = !key->extended && key->code == kEnterCode;
    if (!enter) {
      editor.keyCode = key->extended ? 0 : key->code;
      editor.extendedCode = key->extended ? key->code : 0;
      if (RunLineOperation(program, editor.extendedCode)) return true;
    }
    if (!enter && editor.keyCode != 0) {
      StoreTypedCharacter(program, editor.keyCode);
      editor.extendedCode = kRight;
    } else {
      UncoverCell(program);
      if (enter) {
        editor.extendedCode = kDown;
        editor.cursorColumn = 1;
      }
    }
    MoveCursor(editor, editor.extendedCode);
    // A typed character keeps the blink where it was (ENTER follows the last classified key).
    blink = editor.keyCode == 0;
  }
  FinishPass(program, blink);
  return true;
}

void MoveCursor(EditorState& editor, int extendedCode) {
  int& row = editor.cursorRow;
  int& column = editor.cursorColumn;
  if (extendedCode == kHome) {
    row = 1;
    column = 1;
    return;
  }
  if (extendedCode == kUp) --row;
  if (extendedCode == kDown) ++row;
  if (extendedCode == kLeft) --column;
  if (extendedCode == kRight) ++column;

  if (column < 1) {
    --row;
    column = kLastColumn;
  }
  if (column > kLastColumn) {
    ++row;
    column = 1;
  } else if (column > kLastColumn - 1 && row == kLastRow) {
    column = kLastColumn - 1;
  }
  if (row > kLastRow) {
    row = 1;
  } else if (row < 1) {
    row = kLastRow;
  }
  if (column > kLastColumn - 1 && row == kLastRow) column = kLastColumn - 1;
}

std::string StatusLineText(const Program& program) {
  const Store& store = program.store;
  std::string name;
  if (store.number >= 1 && store.number <= kSkeletons) name = store.names[store.number - 1];
  name.resize(kStatusNameWidth, ' ');
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "CURSOR ROW: %2d  CURSOR COLUMN: %2d       Skeleton Name: ",
                program.editor.cursorRow, program.editor.cursorColumn);
  return numbers + name;
}

void EnterDesignEditor(Program& program) {
  Console& console = program.console;
  ClearScreen(console);
  ShowEditorHelp(program);
  RunField(program, "24010101OwBP");
  RedrawSkeleton(program);
  program.editor.cursorRow = 1;
  program.editor.cursorColumn = 1;
  ShowKeyLine(console, !program.editor.cursorPositionDisplay);
}

void RunDesignEditor(Program& program) {
  EnterDesignEditor(program);
  while (RunDesignEditorPass(program)) {
  }
}

}  // namespace keyform
