#pragma once
// The field input routine: every prompt, menu answer, status message and pause.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "field/field_tables.h"

namespace keyform {

/// Flag values of the ten flag letters; the other letters only set colours or the cursor.
enum FieldFlag : unsigned {
  kFlagA = 1, kFlagN = 2, kFlagS = 4, kFlagK = 8, kFlagO = 16,
  kFlagF = 32, kFlagM = 64, kFlagD = 128, kFlagP = 256, kFlagE = 512,
};

/// A parsed field control string.
struct FieldSpec {
  int row = 0;
  int column = 0;
  int length = 0;     ///< with "F", the mask's length
  int attribute = 0;  ///< table entry 1 to 30
  unsigned flags = 0; ///< the flags word
  std::string letters;  ///< every edit letter present, once each, in order of appearance
  int baseColour = 0;
  int foreground = 0;
  int background = 0;
  int readRow = 0, readColumn = 0, readLength = 0;  ///< as read, before "F" (for the report)
};

/// The outcome of the last input field, kept for the whole run.
struct FieldResult {
  std::string text;
  bool isEmpty = true;
  int lastKey = 0;  ///< 13 ENTER, 27 ESC
  float value = 0;
  int16_t intValue = 0;
  double doubleValue = 0;
  int choice = 0;
  std::string packedInt = std::string(2, ' ');
  std::string packedSingle = std::string(4, ' ');
  std::string packedDouble = std::string(8, ' ');
};

/// The field routine's state for the whole run: tables, field colours, answers, last result.
struct FieldState {
  FieldTables tables = FixedFieldTables();  ///< filled from the start, so messages always show
  int fieldForeground = 0;
  int fieldBackground = 0;
  std::array<std::string, 80> answers;  ///< answer slots 1 to 79
  FieldResult result;
  int cursorGlyph = kCursorGlyph;
  int blinkCounter = 0;  ///< 0 to 9, advanced once per key-less pass
  int faultLine = 0;  ///< where the last caught and survived fault happened, for the report
};

/// True when `letter` is among the control's edit letters.
bool HasLetter(const FieldSpec& control, char letter);

/// Reads the four pairs and the letters of a control string (no checks).
FieldSpec ParseControlString(std::string_view controlString);

/// Whether the string passes the control-string checks.
bool IsValidControlString(const FieldSpec& control);

/// Shows a message (letter "O") or runs an input field; returns the last input field's result.
/// An invalid control string shows the "KEYFORM ERROR" report and ends the run. Touches only
/// the console and the field state (program.h has the form that takes the whole Program).
const FieldResult& RunField(Console& console, FieldState& field, std::string_view controlString,
                            std::string_view defaultText = "", int slot = 0);

}  // namespace keyform
