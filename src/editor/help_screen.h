#pragma once

namespace keyform {

struct Console;

/// The editor's help screen: white on black with a black border, rows 1 to 24 written from the
/// cursor at row 1, column 1 (row 24's 80th cell and row 25 untouched).
void ShowEditorHelp(Console& console);

}  // namespace keyform
