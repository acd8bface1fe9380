#pragma once
// Console and keyboard operations on the program's own model of the PC text screen.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"

namespace keyform {

struct Console {
  Screen screen;
  int cursorRow = 1;
  int cursorColumn = 1;
  int foreground = 7;  ///< 0 to 15, 16 to 31 blinking
  int background = 0;  ///< 0 to 7
  std::array<std::string, 10> functionKeys;  ///< F1 to F10, at most 15 characters each
  bool keyLineOn = false;
  std::string pendingKeyText;  ///< characters a function key is still delivering
  /// A key that ended a wait for a message without being used: the next read takes it first.
  std::optional<Key> keptKey;
  int cursorStartLine = 6;
  int cursorStopLine = 7;
  Terminal terminal;
};

/// The character that fields and the design editor draw as their cursor (CP437 inverse bullet):
/// the hardware cursor is never shown.
inline constexpr char kCursorGlyph = '\x08';

/// Milliseconds a key-less poll waits before it gives up; ten such passes make a field's blink.
constexpr int kPollMilliseconds = 50;

/// Text mode, 80 columns: clears the screen.
void SetWidth(Console& console, int width);
/// Blanks all 25 rows in the current colours, homes the cursor, redraws a key line that is on.
void ClearScreen(Console& console);
/// Foreground 0-15 (16-31 blinking) and background 0-7; the border stays.
void SetColor(Console& console, int foreground, int background);
/// As above, and the border colour 0-15.
void SetColor(Console& console, int foreground, int background, int border);
/// Moves the cursor; row 25 only while the key line is off (else the run ends with a report).
void Locate(Console& console, int row, int column);
/// Sets the scan lines of the (always hidden) hardware cursor.
void SetCursorShape(Console& console, int startLine, int stopLine);
/// Writes `text` (CP437) at the cursor in the current colours, with the wrap, scroll and
/// control-code rules of the PC screen.
void PrintText(Console& console, std::string_view text);
/// PrintText that never scrolls: it stops, and prints nothing more of `text`, where it would
/// write row 24, column 80 or go below row 24 (a tab there ends at column 79).
void PrintTextInPlace(Console& console, std::string_view text);
/// Whether PrintText acts on byte `code` (bell, tab, line feed, form feed, return, cursor
/// right and left) instead of drawing its glyph.
bool PrintActsOn(uint8_t code);
/// PrintText with every byte drawn as its glyph, control codes included: the same placing,
/// wrap and scroll. For a field's text, which may come from a names file written elsewhere.
void PrintTextAsGlyphs(Console& console, std::string_view text);
/// Whether PrintTextAsGlyphs of `text` at row, column would leave the screen as it is: every
/// cell it writes holds that glyph in the current colours already, and nothing scrolls. A wait
/// counts with it the blink steps that would change nothing, without drawing them.
bool PrintsNothingNew(const Console& console, int row, int column, std::string_view text);
/// PrintText, then a new line.
void PrintLine(Console& console, std::string_view text);
/// How PrintScreenRows starts each row after the first.
enum class RowStart {
  kAfterThePrevious,  ///< one after the other, as PRINT leaves the cursor
  kLocated,           ///< rows 1 to 23 each from column 1 of its own row (row 24 follows row 23)
};
/// Prints up to 24 rows of CP437 text (each with PrintText) from the cursor on: rows 1 to 23
/// filled with blanks or cut to 80 characters, row 24 to 79, so that the cell at row 24, column
/// 80 is never written and the screen never scrolls; located rows (PrintTextInPlace) keep to
/// that whatever control codes they hold. Missing rows print as blanks. With
/// `pauseMilliseconds`, each row is shown as soon as it is printed and followed by that pause.
void PrintScreenRows(Console& console, std::span<const std::string> rows, RowStart start,
                     int pauseMilliseconds = 0);
/// A skeleton's rows as the design editor shows them: the screen cleared, then the rows with
/// PrintScreenRows, rows 1 to 23 each from its own first column.
void DrawSkeletonRows(Console& console, std::span<const std::string> rows);
/// The screen that DrawSkeletonRows leaves, drawn on a console of its own (its bells ring
/// nowhere): which cell shows what, in the colours 7 on 0.
Screen DrawnSkeleton(std::span<const std::string> rows);
/// The character DrawnSkeleton shows at `row`, `column`, drawing the rows only where one of
/// their bytes acts on PRINT.
uint8_t ShownSkeletonCode(std::span<const std::string> rows, int row, int column);
/// A fixed screen: its rows in UTF-8 as they appear, printed with PrintScreenRows one after the
/// other.
void PrintPanel(Console& console, std::span<const std::string_view> utf8Rows,
                int pauseMilliseconds = 0);
/// Writes every byte of `text` as its glyph, control codes included, at the cursor in the
/// current colours, up to column 80 of the cursor's row; the cursor moves on past it. For
/// names: a names file written by other means may hold tabs, new lines or clears, which must
/// not move or wipe the screen.
void PrintGlyphs(Console& console, std::string_view text);
/// A key, or nothing when none arrives within one poll. A function key with a string yields
/// the string's characters one by one.
std::optional<Key> ReadKey(Console& console);
/// ReadKey over up to `passes` polls in one wait (passes < 0: no limit): the key, and how many
/// whole polls passed without one. The program runs the key-less passes it missed, then the
/// key; the headless backend returns after at most one poll, as ReadKey.
KeyWait ReadKeyWithin(Console& console, int passes);
/// Waits as long as it takes for one key and takes it whole: the rest of a function key's
/// string is not typed on. On the real terminal it sleeps in one wait until the key comes.
Key WaitForWholeKey(Console& console);
/// Waits as WaitForWholeKey does, but leaves the key (and the rest of a function key's string)
/// for the next read: a message it ends costs the user nothing typed.
void WaitForKeyLeavingIt(Console& console);
/// Whether a wait may last longer than one poll (the real terminal, no key or function-key
/// text waiting): only then is it worth counting the polls that would change nothing.
bool MayWaitLong(const Console& console);
/// Whether the terminal says that nobody looks at it (it lost the focus): the blink may rest,
/// with the cursor glyph shown, until a key or the focus comes back and ends the wait.
bool FocusOut(const Console& console);
/// Stores the first 15 characters of `text` on key `n` (1 to 10); redraws a key line that is on.
void SetFunctionKey(Console& console, int n, std::string_view text);
/// Turns row 25's function-key line on (drawn at once) or off (row 25 blanked).
void ShowKeyLine(Console& console, bool on);
/// The tone.
void Beep(Console& console);
/// Shows the screen model on the terminal now, not only at the next wait for a key.
void ShowScreen(Console& console);
/// Shows one step of a quick piece of work (a counter): as ShowScreen, at most every few
/// milliseconds.
void ShowProgress(Console& console);
/// Waits `milliseconds` without reading keys.
void Pause(Console& console, int milliseconds);

}  // namespace keyform
