/*
 * Runs the colour dialogue as a loop: draw the menu, take three answers, store them, show the
 * skeleton in them, start over. Store counts colours from 0 while the menu and the prompts count
 * from 1, and AskColour converts both ways. Each answer goes straight into Store, but the colour
 * record changes only once all three prompts are answered, so after an ESC the two can differ.
 * That ESC travels up as false and ends the loop.
 */
#include "colours/colour_screen.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/key_codes.h"
#include "field/field.h"
#include "program.h"

namespace keyform {
namespace {

// Rows 1 to 23 as they appear; row 24 is blank.
constexpr std::array<std::string_view, 23> kColourScreen = {
    "╔══════════════════════════╗  ╔═════════════════════╗  ╔═══════════════════════╗",
    "║     Foreground Colors    ║  ║  Background Colors  ║  ║     Border Colors     ║",
    "║     «««««««« »»»»»»»»    ║  ║  «««««««« »»»»»»»»  ║  ║     «««««« »»»»»»     ║",
    "║  1. Black                ║  ║  1. Black           ║  ║  1. Black             ║",
    "║  2. Blue                 ║  ║  2. Blue            ║  ║  2. Blue              ║",
    "║  3. Green                ║  ║  3. Green           ║  ║  3. Green             ║",
    "║  4. Cyan                 ║  ║  4. Cyan            ║  ║  4. Cyan              ║",
    "║  5. Red                  ║  ║  5. Red             ║  ║  5. Red               ║",
    "║  6. Magenta              ║  ║  6. Magenta         ║  ║  6. Magenta           ║",
    "║  7. Brown                ║  ║  7. Brown           ║  ║  7. Brown             ║",
    "║  8. Normal White         ║  ║  8. Normal White    ║  ║  8. Normal White      ║",
    "║  9. Gray                 ║  ╚═════════════════════╝  ║  9. Gray              ║",
    "║ 10. Light Blue           ║                           ║ 10. Light Blue        ║",
    "║ 11. Light Green          ║  Select Foreground:       ║ 11. Light Green       ║",
    "║ 12. Light Cyan           ║  Select Background:       ║ 12. Light Cyan        ║",
    "║ 13. Light Red            ║  Select Border    :       ║ 13. Light Red         ║",
    "║ 14. Light Magenta        ║                           ║ 14. Light Magenta     ║",
    "║ 15. Yellow               ║                           ║ 15. Yellow            ║",
    "║ 16. Highlighted White    ║  Press ESCAPE to Quit     ║ 16. Highlighted White ║",
    "╚══════════════════════════╝                           ╚═══════════════════════╝",
    "",
    "Note:  Most Colors (other than White) show as White on Monochrome Monitors,",
    "       except BLUE, which will show as UNDERLINED WHITE.",
};


void DrawColourScreen(Console& console) { PrintPanel(console, kColourScreen); }

// Right-aligned in two characters, a blank before a single digit: the colour record's form and,
// plus 1, the form the prompts offer.
std::string TwoCharacters(int number) {
  char text[8];
  // The width 2 is a minimum: 7 gives " 7" and 14 gives "14", but a number of three digits would
  // push the record's later fields to the right.
  std::snprintf(text, sizeof text, "%2d", number);
  return text;
}

// Asks one prompt; false on ESC, else `colour` takes the answer.
bool AskColour(Program& program, std::string_view controlString, int& colour) {
  const FieldResult& result = RunField(program, controlString, TwoCharacters(colour + 1), 0);
  if (result.lastKey == kEscapeCode) return false;
  // Colour 14 is offered as 15, and the answer 15 is stored as 14.
  colour = result.intValue - 1;
  return true;
}

// The three prompts, with a background equal to the foreground refused; false on ESC.
bool AskColours(Program& program) {
  Store& store = program.store;
  for (;;) {
    if (!AskColour(program, "14500206NwM", store.foreground)) return false;
    if (!AskColour(program, "15500207NwM", store.background)) return false;
    // A refused background is already in the store, so the next round offers it as the default.
    // The foreground is asked again too, as either one may be changed.
    if (store.background != store.foreground) break;
    RunField(program, "24010118Ow");
  }
  return AskColour(program, "16500206NwM", store.border);
}

void ShowPreview(Program& program) {
  Console& console = program.console;
  const Store& store = program.store;
  // The colours come first because ClearScreen fills with the current ones, and that fill also
  // colours cells the rows do not print.
  SetColor(console, store.foreground, store.background, store.border);
  ClearScreen(console);
  PrintScreenRows(console, store.rows, RowStart::kAfterThePrevious);
  RunField(program, "25010119OBwP");
}

}  // namespace

void RunColourScreen(Program& program) {
  Console& console = program.console;
  Store& store = program.store;
  for (;;) {
    ClearScreen(console);
    SetColor(console, 7, 0, 0);
    DrawColourScreen(console);
    if (!AskColours(program)) return;
    // Answers 15, 2 and 1 are stored as "14 1 0". Six characters replace six, so the rest of the
    // record stays in place.
    store.colourRecord.replace(0, 6, TwoCharacters(store.foreground) +
                                         TwoCharacters(store.background) +
                                         TwoCharacters(store.border));
    ShowPreview(program);
    // The next round clears the screen before it sets its own colours, so without this line the
    // clear would fill with the preview's.
    SetColor(console, 7, 0, 0);
  }
}

}  // namespace keyform
