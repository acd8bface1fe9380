// Drives the design editor headless with arbitrary keys: typed characters of every code (as
// control bytes and as text), cursor keys, ENTER, the five ALT line operations, other extended
// and function keys, idle passes and ESC followed by a fresh entry. After every pass the
// skeleton must equal a model that applies only what the key asks for (so the blinking glyph
// never lands in a row, and a Backspace stores its code 8 only at the cell it was typed on),
// every row must keep its length, and the cursor must stay on the 24 by 80 grid and off row
// 24, column 80.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key_codes.h"
#include "console/program_end.h"
#include "editor/design_editor.h"
#include "field/field_tables.h"
#include "fuzz_check.h"
#include "program.h"

using namespace keyform;

namespace {

constexpr int kExtendedKeys[] = {kHome,     kUp,        kLeft,      kRight,   kDown,    kAltS,
                                 kAltD,     kAltR,      kAltI,      kAltE,    kF1,      kF2,
                                 kF3,       kF4,        kF5,        kF6,      kF7,      kF8,
                                 kF9,       kF10,       kEnd,       kPageDown, kInsert, kDelete,
                                 ShiftF(1), CtrlF(1),   AltF(1),    kCtrlLeft, kCtrlRight, kCtrl2,
                                 *AltCode('q'), *AltCode('a')};
constexpr int kRows = 24;
const std::string kBlanks(80, ' ');

// The rows and the save-line buffer as the keys say they must be.
struct Model {
  std::array<std::string, kRows> rows;
  std::string savedLine = kBlanks;
};

void RowCopy(std::string& destination, std::string_view source) {
  size_t n = std::min(destination.size(), source.size());
  destination.replace(0, n, source.substr(0, n));
}

void ApplyLineOperation(Model& model, int code, int row) {
  std::string& target = model.rows[row - 1];
  switch (code) {
    case kAltS:
      model.savedLine = kBlanks;
      RowCopy(model.savedLine, target);
      break;
    case kAltD:
      for (int j = row; j < kRows; ++j) RowCopy(model.rows[j - 1], model.rows[j]);
      RowCopy(model.rows[kRows - 1], kBlanks.substr(0, 79));
      break;
    case kAltR:
      RowCopy(target, std::string_view(model.savedLine).substr(0, row == kRows ? 79 : 80));
      break;
    case kAltI:
      for (int j = kRows; j > row; --j) RowCopy(model.rows[j - 1], model.rows[j - 2]);
      RowCopy(target, kBlanks);
      break;
    case kAltE:
      RowCopy(target, kBlanks);
      break;
  }
}

bool IsLineOperation(int code) {
  return code == kAltS || code == kAltD || code == kAltR || code == kAltI || code == kAltE;
}

// Where one movement step takes the cursor from (row, column).
std::pair<int, int> Moved(int row, int column, int code) {
  auto offLastCell = [](int r, int c) { return std::pair{r, r == kRows && c == 80 ? 79 : c}; };
  switch (code) {
    case kHome: return {1, 1};
    case kUp: return offLastCell(row == 1 ? kRows : row - 1, column);
    case kDown: return offLastCell(row == kRows ? 1 : row + 1, column);
    case kLeft:
      if (column > 1) return {row, column - 1};
      return offLastCell(row == 1 ? kRows : row - 1, 80);
    case kRight:
      if (column < 80) return offLastCell(row, column + 1);
      return {row == kRows ? 1 : row + 1, 1};
  }
  return {row, column};
}

// The key the next pass will read: a function key's string comes out one character a pass, as
// text (its ← and ♪ are characters, not ESC and ENTER).
std::optional<Key> NextKey(const Program& program) {
  const Console& console = program.console;
  if (!console.pendingKeyText.empty()) {
    return TextKey(static_cast<uint8_t>(console.pendingKeyText.front()));
  }
  const ScriptStep& step = console.terminal.headless.script.front();
  if (step.kind != ScriptStep::kKey) return std::nullopt;
  const Key& key = step.key;
  if (key.extended && IsPlainF(key.code)) {
    const std::string& text = console.functionKeys[FunctionKeyNumber(key.code) - 1];
    if (!text.empty()) return TextKey(static_cast<uint8_t>(text.front()));
  }
  return key;
}

void CheckShape(const Program& program, const Model& model, size_t row24Length) {
  const Store& store = program.store;
  for (int i = 0; i < kRows; ++i) FUZZ_CHECK(store.rows[i].size() == (i == kRows - 1 ? row24Length : 80u));
  FUZZ_CHECK(store.rows == model.rows);
  FUZZ_CHECK(program.editor.savedLine == model.savedLine);
  int row = program.editor.cursorRow, column = program.editor.cursorColumn;
  FUZZ_CHECK(row >= 1 && row <= kRows && column >= 1 && column <= 80);
  FUZZ_CHECK(!(row == kRows && column == 80));
  FUZZ_CHECK(program.editor.blinkCount >= 0 && program.editor.blinkCount <= 10);
  FUZZ_CHECK(program.editor.cursorText.size() == 1);
}

// One pass, checked against the model; false once the editor was left or the keys ran out.
bool CheckedPass(Program& program, Model& model, size_t row24Length) {
  if (program.console.terminal.headless.script.empty() && program.console.pendingKeyText.empty()) return false;
  std::optional<Key> key = NextKey(program);
  int row = program.editor.cursorRow, column = program.editor.cursorColumn;
  std::pair<int, int> expected{row, column};
  bool left = false;
  if (key && key->extended) {
    if (IsLineOperation(key->code)) ApplyLineOperation(model, key->code, row);
    expected = Moved(row, column, key->code);
  } else if (key && key->code == kEnterCode && !key->glyph) {
    expected = {row == kRows ? 1 : row + 1, 1};
  } else if (key && key->code == kEscapeCode && !key->glyph) {
    left = true;
  } else if (key && key->code != '"' && key->code != 0) {
    model.rows[row - 1][column - 1] = static_cast<char>(key->code);
    expected = Moved(row, column, kRight);
  }
  bool stays = RunDesignEditorPass(program);
  FUZZ_CHECK(stays != left);
  CheckShape(program, model, row24Length);
  if (!left) FUZZ_CHECK(std::pair(program.editor.cursorRow, program.editor.cursorColumn) == expected);
  return stays;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t flags = data[0];
  size_t position = 1;
  Program program;
  Store& store = program.store;
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < 80; ++j) store.rows[i][j] = static_cast<char>('A' + (i * 80 + j) % 26);
  }
  size_t row24Length = (flags & 1) ? 79 : 80;
  store.rows[kRows - 1].resize(row24Length);
  store.colourRecord = " 7 1 2" + std::string(74, ' ');
  store.number = 3;
  store.firstRecord = 51;
  store.lastRecord = 75;
  store.names[2] = "Fuzzed";
  store.loaded = true;
  program.editor.cursorPositionDisplay = (flags & 2) != 0;
  program.editor.blinkCount = (flags >> 2) % 11;
  // F1 and F2 hold short strings from the input; the others keep one box-drawing character.
  for (int n = 1; n <= 10; ++n) {
    std::string text(1, static_cast<char>(0xC9 + n));
    if (n <= 2 && position < size) {
      size_t wanted = data[position++] % 5;
      size_t length = std::min(wanted, size - position);
      text.assign(reinterpret_cast<const char*>(data) + position, length);
      position += length;
    }
    SetFunctionKey(program.console, n, text);
  }
  auto& script = program.console.terminal.headless.script;
  for (; position + 1 < size; position += 2) {
    uint8_t value = data[position + 1];
    switch (data[position] % 8) {
      case 0: case 1:
        script.push_back({ScriptStep::kKey, Key{false, value}});
        break;
      case 2:
        script.push_back({ScriptStep::kKey, TextKey(value)});
        break;
      case 3:
        script.push_back({ScriptStep::kKey, Key{true, kExtendedKeys[value % std::size(kExtendedKeys)]}});
        break;
      case 4:
        script.push_back({ScriptStep::kKey, Key{true, value}});
        break;
      case 5:
        script.push_back({ScriptStep::kIdle, {}});
        break;
      case 6:
        script.push_back({ScriptStep::kKey, Key{false, value % 2 ? kEnterCode : kEscapeCode}});
        break;
      case 7:
        script.push_back({ScriptStep::kKey, Key{true, kExtendedKeys[value % 5]}});
        break;
    }
  }

  Model model;
  model.rows = store.rows;
  try {
    for (;;) {
      EnterDesignEditor(program);
      FUZZ_CHECK(program.editor.cursorRow == 1 && program.editor.cursorColumn == 1);
      CheckShape(program, model, row24Length);
      while (CheckedPass(program, model, row24Length)) {
      }
      if (program.console.terminal.headless.script.empty()) break;
    }
  } catch (const ProgramEnd& end) {
    // Only the end of the keys may stop the editor.
    FUZZ_CHECK(end.inputEnded);
  }
  return 0;
}
