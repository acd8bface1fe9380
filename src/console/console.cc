/*
 * Prints CP437 text into an in-memory 80 by 25 screen by the rules of PRINT, and turns terminal
 * input and function-key strings into single key reads. The print functions share the cursor and
 * current colours held in Console and change only that model; ShowScreen, ShowProgress, Pause and
 * the key waits hand it to the terminal. Row 25 never scrolls, which lets it hold the function-key
 * line. PrintsNothingNew repeats the placing rules of PrintTextAsGlyphs without writing, so the
 * two must change together. A read looks first for a kept key, then for the rest of a function
 * key's string, then at the terminal.
 */
#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/program_end.h"

namespace keyform {
namespace {

constexpr int kBottomScrollRow = 24;  // row 25 lies outside the scrolling area

// The control characters that PRINT acts on instead of showing their glyph.
constexpr uint8_t kBellCharacter = 7, kTabCharacter = 9, kLineFeed = 10, kFormFeed = 12,
                  kCarriageReturn = 13, kCursorRightCharacter = 28, kCursorLeftCharacter = 29;

uint8_t CurrentAttribute(const Console& console) {
  return MakeAttribute(console.foreground, console.background);
}

void BlankRow(Console& console, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    CellAt(console.screen, row, column) = Cell{' ', CurrentAttribute(console)};
  }
}

void ScrollUp(Console& console) {
  auto& cells = console.screen.cells;
  // Rows 2 to 24 move onto rows 1 to 23. The ranges overlap, which a forward copy allows because
  // the destination starts before the source; the end at 24 * 80 keeps row 25 out.
  std::copy(cells.begin() + kScreenColumns, cells.begin() + kBottomScrollRow * kScreenColumns,
            cells.begin());
  // The fresh row takes the colours current now, not those of the text that moved up.
  BlankRow(console, kBottomScrollRow);
}

void NewLine(Console& console) {
  console.cursorColumn = 1;
  if (console.cursorRow < kBottomScrollRow) {
    ++console.cursorRow;
  } else if (console.cursorRow == kBottomScrollRow) {
    ScrollUp(console);
  }
  // On row 25 a new line stays on row 25: it never scrolls.
}

void DrawKeyLine(Console& console) {
  uint8_t normal = CurrentAttribute(console);
  // A background has only the values 0 to 7, so the mask drops the bright and blink parts of the
  // foreground: 14 and 30 both become 6.
  uint8_t reverse = MakeAttribute(console.background, console.foreground & 0x07);
  for (int n = 1; n <= 10; ++n) {
    // Ten fields of eight columns (digit, six characters, blank) fill the row exactly: key 1
    // starts at column 1, key 10 at column 73 with the digit 0.
    int column = (n - 1) * 8 + 1;
    CellAt(console.screen, 25, column) = Cell{static_cast<uint8_t>('0' + n % 10), normal};
    const std::string& text = console.functionKeys[n - 1];
    for (int i = 0; i < 6; ++i) {
      // Blanks fill the six cells after a short string, so that nothing of a longer earlier one
      // stays visible.
      uint8_t code = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
      CellAt(console.screen, 25, column + 1 + i) = Cell{code, reverse};
    }
    CellAt(console.screen, 25, column + 7) = Cell{' ', normal};
  }
}

void PutGlyph(Console& console, uint8_t code) {
  CellAt(console.screen, console.cursorRow, console.cursorColumn) =
      Cell{code, CurrentAttribute(console)};
  // The wrap comes at once and not with the next character, so a glyph written at row 24, column
  // 80 already scrolls the screen.
  if (++console.cursorColumn > kScreenColumns) NewLine(console);
}

}  // namespace

void SetWidth(Console& console, [[maybe_unused]] int width) {
  assert(width == kScreenColumns);
  ClearScreen(console);
}

void ClearScreen(Console& console) {
  // This wipes row 25 as well, so the key line can only be drawn after it.
  for (int row = 1; row <= kScreenRows; ++row) BlankRow(console, row);
  console.cursorRow = 1;
  console.cursorColumn = 1;
  if (console.keyLineOn) DrawKeyLine(console);
}

void SetColor(Console& console, int foreground, int background) {
  assert(foreground >= 0 && foreground < 32 && background >= 0 && background < 8);
  console.foreground = foreground;
  console.background = background;
}

void SetColor(Console& console, int foreground, int background, int border) {
  assert(border >= 0 && border < 16);
  SetColor(console, foreground, background);
  console.screen.border = border;
}

void Locate(Console& console, int row, int column) {
  // Both coordinates are checked before either is stored, so a throw leaves the cursor where it
  // was.
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns ||
      (row == 25 && console.keyLineOn)) {
    throw ProgramEnd::Failure("Illegal function call: cursor position row " + std::to_string(row) +
                              ", column " + std::to_string(column) +
                              (row == 25 ? " (row 25 holds the key line)" : ""));
  }
  console.cursorRow = row;
  console.cursorColumn = column;
}

void SetCursorShape(Console& console, int startLine, int stopLine) {
  console.cursorStartLine = startLine;
  console.cursorStopLine = stopLine;
}

// These codes must match the cases of PrintCodes: ShownSkeletonCode skips drawing when no byte is
// listed here. Code 8 is absent, so the cursor glyph prints as a character.
bool PrintActsOn(uint8_t code) {
  switch (code) {
    case kBellCharacter:
    case kTabCharacter:
    case kLineFeed:
    case kFormFeed:
    case kCarriageReturn:
    case kCursorRightCharacter:
    case kCursorLeftCharacter:
      return true;
  }
  return false;
}

namespace {

// Whether PrintText may go on: with `stayStill`, nothing may write row 24, column 80 or leave
// row 24 by a new line, either of which would scroll the screen.
bool MayMoveOn(const Console& console, bool stayStill, bool newLine) {
  // Rows other than 24 always pass: above it a new line only moves down, and on row 25 it stays
  // there. On row 24 a glyph may still go into column 79, but not into column 80.
  if (!stayStill || console.cursorRow != kBottomScrollRow) return true;
  return !newLine && console.cursorColumn < kScreenColumns;
}

// PrintText's work; false once `stayStill` stopped it.
bool PrintCodes(Console& console, std::string_view text, bool stayStill) {
  // The cursor's own column counts as free: column 78 leaves 3, so "ABCD" starts on the next row
  // while "ABC" stays. Control codes count towards the length too. Text at column 1 is never moved
  // first, however long, and wraps glyph by glyph.
  int room = kScreenColumns - console.cursorColumn + 1;
  if (console.cursorColumn != 1 && static_cast<int>(text.size()) > room) {
    if (!MayMoveOn(console, stayStill, true)) return false;
    NewLine(console);
  }
  for (char c : text) {
    uint8_t code = static_cast<uint8_t>(c);
    switch (code) {
      case kBellCharacter:
        Beep(console);
        break;
      case kTabCharacter:
        // A tab writes blanks over what it passes, and at least one: from column 2 it fills 2 to 8
        // and stops at 9, from column 9 it goes on to 17. In the last field it ends when the wrap
        // brings column 1.
        do {
          if (!MayMoveOn(console, stayStill, false)) return false;
          PutGlyph(console, ' ');
        } while (console.cursorColumn != 1 && (console.cursorColumn - 1) % 8 != 0);
        break;
      case kLineFeed:
      case kCarriageReturn:
        if (!MayMoveOn(console, stayStill, true)) return false;
        NewLine(console);
        break;
      case kFormFeed:
        // The rest of the text goes on from row 1, column 1, in the in-place mode too.
        ClearScreen(console);
        break;
      case kCursorRightCharacter:
        // Cursor moves write no cell and never scroll, so they need no MayMoveOn. Right from row
        // 23, column 80 goes to row 24, column 1; at column 80 of row 24 or 25 it does nothing.
        if (console.cursorColumn < kScreenColumns) {
          ++console.cursorColumn;
        } else if (console.cursorRow < kBottomScrollRow) {
          ++console.cursorRow;
          console.cursorColumn = 1;
        }
        break;
      case kCursorLeftCharacter:
        if (console.cursorColumn > 1) {
          // Left from column 1 goes to column 80 of the row above, except on row 1 and on row 25,
          // where the cursor stays.
          --console.cursorColumn;
        } else if (console.cursorRow > 1 && console.cursorRow <= kBottomScrollRow) {
          --console.cursorRow;
          console.cursorColumn = kScreenColumns;
        }
        break;
      default:
        if (!MayMoveOn(console, stayStill, false)) return false;
        PutGlyph(console, code);
    }
  }
  return true;
}

}  // namespace

// Without `stayStill` MayMoveOn always agrees, so the result is always true and can be dropped.
void PrintText(Console& console, std::string_view text) { PrintCodes(console, text, false); }

void PrintTextInPlace(Console& console, std::string_view text) {
  PrintCodes(console, text, true);
}

void PrintLine(Console& console, std::string_view text) {
  PrintText(console, text);
  NewLine(console);
}

void PrintTextAsGlyphs(Console& console, std::string_view text) {
  int room = kScreenColumns - console.cursorColumn + 1;
  if (console.cursorColumn != 1 && static_cast<int>(text.size()) > room) NewLine(console);
  for (char c : text) PutGlyph(console, static_cast<uint8_t>(c));
}

bool PrintsNothingNew(const Console& console, int row, int column, std::string_view text) {
  int room = kScreenColumns - column + 1;
  // A new line first, as PrintTextAsGlyphs starts one; row 25 stays row 25.
  auto newLine = [&] {
    // A new line here would scroll, which counts as a change without comparing any cells.
    if (row == kBottomScrollRow) return false;
    if (row < kBottomScrollRow) ++row;
    column = 1;
    return true;
  };
  if (column != 1 && static_cast<int>(text.size()) > room && !newLine()) return false;
  for (char c : text) {
    // The whole cell is compared, so the right glyph in other colours is also something new.
    if (CellAt(console.screen, row, column) != Cell{static_cast<uint8_t>(c), CurrentAttribute(console)}) {
      return false;
    }
    // The wrap after the last character counts as well: a single matching glyph at row 24, column
    // 80 still gives false, because printing it would scroll.
    if (++column > kScreenColumns && !newLine()) return false;
  }
  return true;
}

void PrintScreenRows(Console& console, std::span<const std::string> rows, RowStart start,
                     int pauseMilliseconds) {
  assert(rows.size() <= kScreenRows - 1);
  for (int row = 1; row < kScreenRows; ++row) {
    std::string text = row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
    // A full row of 80 plain characters wraps to column 1 of the next row, which is how unlocated
    // rows, and row 24 after row 23, line up. Printed from row 24, column 1, each of the first 23
    // rows scrolls once and the 79 characters of the last do not.
    text.resize(row == kScreenRows - 1 ? kScreenColumns - 1 : kScreenColumns, ' ');
    if (start == RowStart::kLocated && row < kScreenRows - 1) Locate(console, row, 1);
    // Rows one after the other scroll up what was on the screen before, as a banner rises;
    // located rows never move the screen, whatever control codes they hold.
    if (start == RowStart::kLocated) {
      PrintTextInPlace(console, text);
    } else {
      PrintText(console, text);
    }
    if (pauseMilliseconds > 0) Pause(console, pauseMilliseconds);
  }
}

void DrawSkeletonRows(Console& console, std::span<const std::string> rows) {
  ClearScreen(console);
  // Each row from its own first column, so control codes in one row cannot move the next.
  PrintScreenRows(console, rows, RowStart::kLocated);
}

Screen DrawnSkeleton(std::span<const std::string> rows) {
  Console drawn;
  DrawSkeletonRows(drawn, rows);
  return drawn.screen;
}

uint8_t ShownSkeletonCode(std::span<const std::string> rows, int row, int column) {
  // Without a byte that moves the cursor, each located row's bytes stand in their own cells;
  // the last cell of row 24 is never drawn. The editor asks at every arrow key, so the common
  // design is not drawn whole each time.
  bool plain = std::ranges::none_of(rows, [](const std::string& text) {
    return std::ranges::any_of(text, [](char c) { return PrintActsOn(static_cast<uint8_t>(c)); });
  });
  // The size of `rows` is tested before the row is indexed. Cells beyond a short or missing row go
  // to the full drawing, which shows them as blanks; so does row 24, column 80, even where the
  // design has a byte for it.
  bool ownCell = row <= static_cast<int>(rows.size()) && column <= static_cast<int>(rows[row - 1].size()) &&
                 !(row == kScreenRows - 1 && column == kScreenColumns);
  if (plain && ownCell) return static_cast<uint8_t>(rows[row - 1][column - 1]);
  return CellAt(DrawnSkeleton(rows), row, column).code;
}

void PrintPanel(Console& console, std::span<const std::string_view> utf8Rows,
                int pauseMilliseconds) {
  std::vector<std::string> rows;
  // Conversion comes before the padding and cutting, which count one byte as one cell: "╔" is
  // three bytes in UTF-8 but one in CP437.
  for (std::string_view row : utf8Rows) rows.push_back(Cp437FromUtf8(row));
  PrintScreenRows(console, rows, RowStart::kAfterThePrevious, pauseMilliseconds);
}

void PrintGlyphs(Console& console, std::string_view text) {
  for (char c : text) {
    // Stopping here instead of wrapping keeps row 24 from scrolling. The cursor may be left at
    // column 81; PrintText then finds no room and starts any text that is not empty with a new
    // line.
    if (console.cursorColumn > kScreenColumns) break;
    CellAt(console.screen, console.cursorRow, console.cursorColumn++) =
        Cell{static_cast<uint8_t>(c), CurrentAttribute(console)};
  }
}

KeyWait ReadKeyWithin(Console& console, int passes) {
  KeyWait wait;
  // The kept key was read before the characters still pending, so it must come out first: with
  // "AB" on a key, a wait that keeps A leaves B pending, and the next reads give A, then B.
  if (console.keptKey) {
    wait.key = console.keptKey;
    console.keptKey.reset();
    return wait;
  }
  if (console.pendingKeyText.empty()) {
    wait = WaitForKey(console.terminal, console.screen, passes, kPollMilliseconds);
    const std::optional<Key>& key = wait.key;
    // No key, an ordinary key and a function key other than a plain one go back as they came.
    if (!key || !key->extended || !IsPlainF(key->code)) return wait;
    const std::string& text = console.functionKeys[FunctionKeyNumber(key->code) - 1];
    // A function key without a string is delivered as the key itself.
    if (text.empty()) return wait;
    // The string is copied, so a SetFunctionKey during its delivery does not change the characters
    // still to come.
    console.pendingKeyText = text;
  }
  uint8_t code = static_cast<uint8_t>(console.pendingKeyText.front());
  console.pendingKeyText.erase(0, 1);
  // A function key's string is typed text: a "♪" on it is a character, not ENTER.
  wait.key = TextKey(code);
  return wait;
}

std::optional<Key> ReadKey(Console& console) { return ReadKeyWithin(console, 1).key; }

namespace {
// However long it takes: the real terminal sleeps in one wait until the key comes.
Key WaitForAnyKey(Console& console) {
  std::optional<Key> key;
  // With a kept key or pending text a single pass is enough, as ReadKeyWithin then returns without
  // asking the terminal. An empty result only starts another round.
  while (!(key = ReadKeyWithin(console, MayWaitLong(console) ? -1 : 1).key)) {
  }
  return *key;
}
}  // namespace

Key WaitForWholeKey(Console& console) {
  Key key = WaitForAnyKey(console);
  // With "AB" on a function key the caller gets A, and B is dropped here so that it cannot answer
  // the next question.
  console.pendingKeyText.clear();
  return key;
}

void WaitForKeyLeavingIt(Console& console) { console.keptKey = WaitForAnyKey(console); }

bool MayWaitLong(const Console& console) {
  return console.pendingKeyText.empty() && !console.keptKey && MayWaitLong(console.terminal);
}

bool FocusOut(const Console& console) { return FocusOut(console.terminal); }

void SetFunctionKey(Console& console, int n, std::string_view text) {
  assert(n >= 1 && n <= 10);
  console.functionKeys[n - 1] = std::string(text.substr(0, 15));
  if (console.keyLineOn) DrawKeyLine(console);
}

void ShowKeyLine(Console& console, bool on) {
  console.keyLineOn = on;
  if (on) {
    DrawKeyLine(console);
  } else {
    // The row is blanked in the colours current now, which may differ from those the key line was
    // drawn in.
    BlankRow(console, 25);
  }
}

void Beep(Console& console) { RingBell(console.terminal); }

void ShowScreen(Console& console) { PresentScreen(console.terminal, console.screen); }

void ShowProgress(Console& console) { PresentProgress(console.terminal, console.screen); }

void Pause(Console& console, int milliseconds) {
  PauseFor(console.terminal, console.screen, milliseconds);
}

}  // namespace keyform
