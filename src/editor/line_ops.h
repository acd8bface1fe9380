#pragma once
// The editor's whole-line operations on the current skeleton, and the redraw they end with.
#include <string>
#include <string_view>

namespace keyform {

struct Console;
struct EditorState;
struct Store;

/// Overwrites `destination` from its first character with as many characters of `source` as
/// the shorter of the two holds; the destination's length never changes.
void RowCopy(std::string& destination, std::string_view source);

/// ALT-S: row `row` (1-24) into the save-line buffer, blank-filled to 80; the screen is untouched.
void SaveLine(EditorState& editor, const Store& store, int row);
/// ALT-D: rows below `row` move up one, row 24's first 79 characters become blanks; redraws.
void DeleteLine(Console& console, Store& store, int row);
/// ALT-R: the save-line buffer into row `row` (only its first 79 characters into row 24); redraws.
void ReplaceLine(Console& console, Store& store, const EditorState& editor, int row);
/// ALT-I: a blank row in front of `row`, the old row 24 dropped (row 24 itself is blanked); redraws.
void InsertLine(Console& console, Store& store, int row);
/// ALT-E: every character of row `row` becomes a blank; redraws.
void EraseLine(Console& console, Store& store, int row);

/// Sets the current colour numbers from the colour record, clears the screen in those colours
/// and shows rows 1 to 24 (only 79 characters of row 24). Colours out of range end the run.
void RedrawSkeleton(Console& console, Store& store);

}  // namespace keyform
