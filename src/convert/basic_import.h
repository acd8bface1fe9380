#pragma once
// Reading a screen back from BASIC source: the subroutine is run on a model of PC-BASIC's text
// screen, and what it paints becomes the skeleton.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "convert/skeleton_image.h"

namespace keyform {

/// Rows 1 to 24 as a BASIC subroutine leaves them, run after COLOR 7,0,0 and CLS.
struct BasicScreen {
  std::array<Cell, kSkeletonRows * kRecordLength> cells{};
  std::array<bool, kSkeletonRows * kRecordLength> painted{};  ///< written by the program
  bool coloured = false;  ///< a COLOR ran; the three numbers below are what it left
  int foreground = 7;     ///< 0 to 31, 16 up blinking
  int background = 0;     ///< 0 to 7
  int border = 0;         ///< 0 to 15
  int scrolls = 0;        ///< rows the screen moved up
};

/// Runs the ASCII BASIC program `file` from line `start` (its first line when not given) as
/// PC-BASIC does, up to RETURN, END, STOP or the program's end: PRINT (string literals, whole
/// numbers, CHR$, STRING$, SPACE$, SPC, TAB, + and the ; and , separators, with PC-BASIC's
/// wrap, scroll and control codes), COLOR, CLS, LOCATE, DEF SEG and POKE into &HB800, REM and
/// '. The cause, naming the line, for anything else.
std::optional<std::string> RunBasicScreen(std::string_view file, std::optional<long> start,
                                          BasicScreen& screen);

/// RunBasicScreen into `out`: the characters, the colours of the first COLOR, and notes for
/// cells painted in other colours and for a screen that scrolled.
std::optional<std::string> ReadBasicProgram(std::string_view file, ImportedSkeleton& out,
                                            std::optional<long> start);

}  // namespace keyform
