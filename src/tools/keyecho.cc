// Test-only program on the real terminal: shows the 256 CP437 glyphs and echoes the code of
// every key it reads ("#3 ext 59"). Two q keys in a row end it; p pauses three seconds, b beeps.
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/terminal_tty.h"

namespace keyform {
namespace {

constexpr int kGlyphTop = 3;   // rows 3 to 18 hold codes 0x00-0x0F ... 0xF0-0xFF
constexpr int kColourRow = 19;  // foregrounds 0-15, backgrounds 0-7, one blinking cell
constexpr int kLogTop = 21;    // the last five keys, newest at the bottom
constexpr int kLogLines = 5;

void ShowText(Console& console, int row, const std::string& text) {
  // 79 columns: the 80th of row 24 would scroll the screen.
  Locate(console, row, 1);
  PrintText(console, (text + std::string(79, ' ')).substr(0, 79));
}

// Written cell by cell: PrintText would act on the control codes instead of showing them.
void ShowGlyphs(Console& console) {
  const char* hex = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    int row = kGlyphTop + high;
    CellAt(console.screen, row, 1) = Cell{static_cast<uint8_t>(hex[high]), 0x07};
    CellAt(console.screen, row, 2) = Cell{'_', 0x07};
    for (int low = 0; low < 16; ++low) {
      CellAt(console.screen, row, 4 + 2 * low) = Cell{static_cast<uint8_t>(high * 16 + low), 0x07};
    }
  }
}

void ShowColours(Console& console) {
  for (int colour = 0; colour < 16; ++colour) {
    CellAt(console.screen, kColourRow, 4 + 2 * colour) =
        Cell{static_cast<uint8_t>('A' + colour), MakeAttribute(colour, 0)};
  }
  for (int colour = 0; colour < 8; ++colour) {
    CellAt(console.screen, kColourRow, 38 + 2 * colour) =
        Cell{static_cast<uint8_t>('0' + colour), MakeAttribute(15, colour)};
  }
  CellAt(console.screen, kColourRow, 56) = Cell{'*', MakeAttribute(16 + 7, 0)};
}

std::string Describe(int count, const Key& key) {
  return "#" + std::to_string(count) + (key.extended ? " ext " : " ord ") + std::to_string(key.code) +
         (key.glyph ? " glyph" : "") + (key.pasteRest ? " paste-rest" : "");
}

void EchoKeys(Console& console) {
  std::deque<std::string> log;
  int count = 0;
  bool lastWasQ = false;
  for (;;) {
    std::optional<Key> key = ReadKey(console);
    if (!key) continue;
    bool isQ = *key == Key{false, 'q'};
    if (isQ && lastWasQ) return;
    lastWasQ = isQ;
    log.push_back(Describe(++count, *key));
    if (log.size() > kLogLines) log.pop_front();
    for (int i = 0; i < static_cast<int>(log.size()); ++i) ShowText(console, kLogTop + i, log[i]);
    if (*key == Key{false, 'p'}) {
      ShowText(console, 20, "pausing");
      Pause(console, 3000);
      ShowText(console, 20, "paused");
    } else if (*key == Key{false, 'b'}) {
      Beep(console);
    }
  }
}

int Run() {
  Console console;
  try {
    console.terminal.tty = StartTty();
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "keyecho: %s\n", end.report.c_str());
    return end.status;
  }
  int status = 0;
  try {
    SetColor(console, 7, 0, 1);
    ClearScreen(console);
    ShowText(console, 1,
             "keyecho pid " + std::to_string(getpid()) + ": q q ends, p pauses, b beeps");
    ShowGlyphs(console);
    ShowColours(console);
    EchoKeys(console);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  console.terminal.tty.reset();
  return status;
}

}  // namespace
}  // namespace keyform

int main() { return keyform::Run(); }
