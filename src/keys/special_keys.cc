/*
 * Draws a chart of numbered characters, then asks in turn for a function key and a chart entry and
 * stores the character on that key. ESC at either question comes back as 0 and ends the loop. The
 * chart is drawn once, before the first question, and the key line is on only while the loop runs.
 */
#include "keys/special_keys.h"

#include <array>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/number.h"
#include "field/field.h"

namespace keyform {
namespace {

// Rows 1 to 22 as they appear; the characters are placed afterwards in their own colours.
constexpr std::array<std::string_view, 22> kChartScreen = {
    "╔═══════════════════════════════════════════════════════════════╗",
    "║    SPECIAL CHARACTER ASSIGNMENTS                              ║",
    "║                                                               ║",
    "║        Each of the 10 FUNCTION KEYs may be assigned to type   ║",
    "║    a Special character that can not normally be typed from    ║",
    "║    the keyboard.                                              ║",
    "║        To assign a Special Character, select the Function     ║",
    "║    Key and then select 1 of the SPECIAL CHARACTERS. Line 25   ║",
    "║    shows what character has been assigned to which Function   ║",
    "║    key.  Press ESCAPE to quit.                                ║",
    "║                                                               ║",
    "╚═══════════════════════════════════════════════════════════════╝",
    "",
    "   1:    10:    19:    28:    37:    46:    55:    64:    73:   ",
    "   2:    11:    20:    29:    38:    47:    56:    65:    74:   ",
    "   3:    12:    21:    30:    39:    48:    57:    66:    75:   ",
    "   4:    13:    22:    31:    40:    49:    58:    67:    76:   ",
    "   5:    14:    23:    32:    41:    50:    59:    68:    77:   ",
    "   6:    15:    24:    33:    42:    51:    60:    69:    78:   ",
    "   7:    16:    25:    34:    43:    52:    61:    70:    79:   ",
    "   8:    17:    26:    35:    44:    53:    62:    71:    80:   ",
    "   9:    18:    27:    36:    45:    54:    63:    72:    81:   ",
};

// Twelve frame rows and a blank one come first in kChartScreen, so a row added or removed there
// calls for a change here.
constexpr int kFirstChartRow = 14;
constexpr int kFirstCode = 169;  // entry n is the character with code n + 168

void DrawChart(Console& console) {
  ClearScreen(console);
  for (std::string_view row : kChartScreen) PrintLine(console, Cp437FromUtf8(row));
  // Entries run down the columns: entry 9 (j - 1) + i stands in chart row i, chart column j.
  for (int i = 1; i <= 9; ++i) {
    SetColor(console, i % 2 == 1 ? 15 : 7, 1);
    for (int j = 1; j <= 9; ++j) {
      // Each label ends at the fifth place of its 7-wide column, so 7 j is the second blank after
      // the colon. Entry 20 has i = 2 and j = 3: row 15, column 21, code 169 + 18 + 1 = 188.
      Locate(console, kFirstChartRow + i - 1, 7 * j);
      PrintText(console, std::string(1, static_cast<char>(kFirstCode + 9 * (j - 1) + i - 1)));
    }
  }
}

// Shows the message, then asks for the number; 0 on ESC.
int AskNumber(Console& console, FieldState& field, std::string_view messageString,
              std::string_view fieldString) {
  RunField(console, field, messageString);
  const FieldResult& result = RunField(console, field, fieldString);
  // ESC is tested before the value, so digits already typed are dropped. 0 can stand for ESC only
  // while the field itself refuses a typed 0.
  if (result.lastKey == kEscapeCode) return 0;
  return static_cast<int>(RoundHalfAway(result.value));
}

}  // namespace

void RunSpecialCharacterKeys(Console& console, FieldState& field) {
  DrawChart(console);
  ShowKeyLine(console, true);
  for (;;) {
    int key = AskNumber(console, field, "24010105Ow", "24700202NwM");
    if (key == 0) break;
    int entry = AskNumber(console, field, "24010106Ow", "24700203NwM");
    // Nothing is stored until both answers are in, so the key chosen just before stays as it was.
    if (entry == 0) break;
    SetFunctionKey(console, key, std::string(1, static_cast<char>(kFirstCode + entry - 1)));
  }
  ShowKeyLine(console, false);
}

}  // namespace keyform
