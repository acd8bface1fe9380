#include "editor/design_editor.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <optional>

#include "console/key_codes.h"
#include "editor/help_screen.h"
#include "editor/line_ops.h"
#include "field/field.h"
#include "file_screens/file_report.h"
#include "program.h"

namespace keyform {
namespace {

constexpr int kDoubleQuote = '"';
constexpr int kLastRow = 24;
constexpr int kLastColumn = 80;
constexpr int kStatusNameWidth = 21;

// The place of the editor's cursor in the skeleton's rows: the row, and the index in it.
std::string& CursorRow(Store& store, const EditorState& editor) {
  return store.rows[editor.cursorRow - 1];
}
size_t CursorIndex([[maybe_unused]] const Store& store, const EditorState& editor) {
  assert(editor.cursorColumn >= 1 &&
         editor.cursorColumn <= static_cast<int>(store.rows[editor.cursorRow - 1].size()));
  return static_cast<size_t>(editor.cursorColumn - 1);
}

// What the redraw shows in the cursor cell: a stored byte acts there (a tab blanks, a form feed
// clears the screen, a bell rings) and nowhere else, so the blink and the cell the cursor
// leaves show the same glyph and never act on it.
char ShownCharacter(const Store& store, const EditorState& editor) {
  return static_cast<char>(ShownSkeletonCode(store.rows, editor.cursorRow, editor.cursorColumn));
}

// Runs the line operation of `extendedCode` on the cursor row; false when it is none of them.
bool RunLineOperation(Program& program, int extendedCode) {
  Console& console = program.console;
  Store& store = program.store;
  EditorState& editor = program.editor;
  int row = editor.cursorRow;
  switch (extendedCode) {
    case kAltS: SaveLine(editor, store, row); return true;
    case kAltD: DeleteLine(console, store, row); return true;
    case kAltR: ReplaceLine(console, store, editor, row); return true;
    case kAltI: InsertLine(console, store, row); return true;
    case kAltE: EraseLine(console, store, row); return true;
    default: return false;
  }
}

void StoreTypedCharacter(Program& program, int code) {
  EditorState& editor = program.editor;
  char character = static_cast<char>(code);
  CursorRow(program.store, editor)[CursorIndex(program.store, editor)] = character;
  Locate(program.console, editor.cursorRow, editor.cursorColumn);
  // A tab typed near the end of row 24 blanks up to column 79, never scrolling the screen.
  PrintTextInPlace(program.console, std::string(1, character));
}

// Puts the cell's own character back before the cursor leaves it.
void UncoverCell(Program& program) {
  Locate(program.console, program.editor.cursorRow, program.editor.cursorColumn);
  PrintGlyphs(program.console, std::string(1, ShownCharacter(program.store, program.editor)));
}

// The steps of a key-less pass change only the console and the editor state; the skeleton is
// only read.
void AdvanceBlink(EditorState& editor, const Store& store) {
  ++editor.blinkCount;
  bool glyphShown = editor.blinkCount < 3 || editor.blinkCount > 6;
  editor.cursorText = std::string(1, glyphShown ? kCursorGlyph : ShownCharacter(store, editor));
}

void DrawCursor(Console& console, EditorState& editor) {
  Locate(console, editor.cursorRow, editor.cursorColumn);
  PrintGlyphs(console, editor.cursorText);
  if (editor.blinkCount > 10) editor.blinkCount = 0;
}

void ShowStatusLine(Console& console, const EditorState& editor, const Store& store) {
  if (console.keyLineOn) ShowKeyLine(console, false);
  Locate(console, 25, 1);
  // The name may hold control codes; as text of its own it shows them as glyphs.
  PrintGlyphs(console, StatusLineText(editor, store));
  Locate(console, editor.cursorRow, editor.cursorColumn);
}

// The end of every pass: the blink, the cursor cell, the status line.
void FinishPass(Console& console, EditorState& editor, const Store& store, bool blink) {
  if (blink) AdvanceBlink(editor, store);
  DrawCursor(console, editor);
  if (editor.cursorPositionDisplay) ShowStatusLine(console, editor, store);
}

void RunKeylessPass(Console& console, EditorState& editor, const Store& store) {
  editor.extendedCode = 0;
  FinishPass(console, editor, store, true);
}

// Whether the next key-less pass, moved on on `editor` alone, would leave the screen as it is
// and ring nothing: the cursor cell and the status line it would draw are shown already.
bool NextPassIsSilent(const Console& console, EditorState& editor, const Store& store) {
  editor.extendedCode = 0;
  AdvanceBlink(editor, store);
  // As DrawCursor, which also ends the cycle.
  if (editor.blinkCount > 10) editor.blinkCount = 0;
  for (char c : editor.cursorText) {
    if (PrintActsOn(static_cast<uint8_t>(c))) return false;
  }
  if (!PrintsNothingNew(console, editor.cursorRow, editor.cursorColumn, editor.cursorText)) {
    return false;
  }
  if (!editor.cursorPositionDisplay) return true;
  return !console.keyLineOn && PrintsNothingNew(console, 25, 1, StatusLineText(editor, store));
}

// How many key-less passes from now leave the screen as it is and ring nothing, counted on a
// copy of the editor state alone; past a whole blink cycle of them, nothing would ever change.
int SilentPasses(const Console& console, const EditorState& editor, const Store& store) {
  constexpr int kEnough = 100;
  EditorState next = editor;
  int passes = 0;
  while (passes < kEnough && NextPassIsSilent(console, next, store)) ++passes;
  return passes;
}

// A wait ends no later than the recovery file's next write is due, so the last second of work
// reaches it even when no key comes; with nothing due it waits as long as before.
int PassesUntilRecoveryDue(const Program& program, int passes) {
  const RecoveryKeeper& keeper = program.recovery;
  if (!keeper.due) return passes;
  long left = (keeper.dueAt - ClockNow(program.console.terminal)).count();
  int untilDue = static_cast<int>(std::max(1L, (left + kPollMilliseconds - 1) / kPollMilliseconds));
  return passes < 0 ? untilDue : std::min(passes, untilDue);
}

// One pass of the key loop; `edited` says whether it stored a character or ran a line operation.
bool RunPass(Program& program, bool& edited) {
  Console& console = program.console;
  EditorState& editor = program.editor;
  editor.extendedCode = 0;
  // On the real terminal, one wait spans the passes that would change nothing; those that
  // passed are run after it, before its key, so the blink counts on as if polled. While nobody
  // looks the glyph stays and the blink rests until a key or the focus comes back.
  bool focusOut = FocusOut(console);
  int passes = 1;
  if (focusOut) {
    editor.cursorText = std::string(1, kCursorGlyph);
    DrawCursor(console, editor);
    passes = -1;
  } else if (MayWaitLong(console)) {
    passes = 1 + SilentPasses(console, editor, program.store);
  }
  passes = PassesUntilRecoveryDue(program, passes);
  KeyWait wait = ReadKeyWithin(console, passes);
  for (int i = 0; !focusOut && i < wait.passes; ++i) RunKeylessPass(console, editor, program.store);
  std::optional<Key> key = wait.key;
  if (!key) return true;
  bool blink = true;
  if (IsControlKey(*key, kEscapeCode)) {
    ShowKeyLine(console, false);
    SetColor(console, 7, 0);
    return false;
  }
  if (key->extended || key->code != kDoubleQuote) {
    // A pasted line end is ENTER here too: the paste goes on in the next row.
    bool enter = IsControlKey(*key, kEnterCode);
    if (!enter) {
      editor.keyCode = key->extended ? 0 : key->code;
      editor.extendedCode = key->extended ? key->code : 0;
      if (RunLineOperation(program, editor.extendedCode)) {
        edited = editor.extendedCode != kAltS;
        return true;
      }
    }
    if (!enter && editor.keyCode != 0) {
      StoreTypedCharacter(program, editor.keyCode);
      edited = true;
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
  FinishPass(console, editor, program.store, blink);
  return true;
}

}  // namespace

bool RunDesignEditorPass(Program& program) {
  bool edited = false;
  bool goOn = RunPass(program, edited);
  const RecoveryKeeper& keeper = program.recovery;
  bool due = keeper.due && ClockNow(program.console.terminal) >= keeper.dueAt;
  if (goOn && (edited || due)) {
    if (std::optional<FileError> error = KeepRecovery(program, false)) {
      // Told over rows 23 and 24 until the next key, which is typed as any other.
      ShowRecoveryFailure(program.console, *error);
    }
  }
  return goOn;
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

std::string StatusLineText(const EditorState& editor, const Store& store) {
  std::string name;
  if (store.number >= 1 && store.number <= kSkeletons) name = store.names[store.number - 1];
  name.resize(kStatusNameWidth, ' ');
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "CURSOR ROW: %2d  CURSOR COLUMN: %2d       Skeleton Name: ",
                editor.cursorRow, editor.cursorColumn);
  return numbers + name;
}

void EnterDesignEditor(Program& program) {
  Console& console = program.console;
  ClearScreen(console);
  ShowEditorHelp(console);
  RunField(program, "24010101OwBP");
  RedrawSkeleton(console, program.store);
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
