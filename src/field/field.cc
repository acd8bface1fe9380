#include "field/field.h"

#include <algorithm>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/number.h"
#include "console/program_end.h"

namespace keyform {
namespace {

// Case matters: 'b' is a colour of 1, while 'B' adds 16 to the foreground. Characters outside this
// set are skipped when letters are collected.
constexpr std::string_view kEditLetters = "ANSKOFMDPEHBRIUbgrw";
constexpr int kPauseMillisecondsPerLength = 50;  // 100 pause steps of half a millisecond

// Letters without a flag give 0 and take effect through HasLetter or ColourOf instead.
unsigned FlagOf(char letter) {
  switch (letter) {
    case 'A': return kFlagA;
    case 'N': return kFlagN;
    case 'S': return kFlagS;
    case 'K': return kFlagK;
    case 'O': return kFlagO;
    case 'F': return kFlagF;
    case 'M': return kFlagM;
    case 'D': return kFlagD;
    case 'P': return kFlagP;
    case 'E': return kFlagE;
    default: return 0;
  }
}

// The values are added up over the letters present, so r, g and b together make 4 + 2 + 1 = 7.
int ColourOf(char letter) {
  switch (letter) {
    case 'U': case 'b': return 1;
    case 'g': return 2;
    case 'r': return 4;
    case 'w': return 7;
    default: return 0;
  }
}

int ReadPair(std::string_view controlString, size_t start) {
  // A string too short for this pair reads as 0, which validation then refuses because rows,
  // columns, lengths and attributes start at 1.
  if (start >= controlString.size()) return 0;
  return static_cast<int>(RoundHalfAway(ReadNumber(controlString.substr(start, 2), false)));
}

bool Contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// The editing state of one input field.
struct Entry {
  // Held by reference, so the FieldSpec must outlive the entry.
  const FieldSpec& control;
  std::string text;
  // Counted from 0; a value equal to the text's size means the next character is appended.
  int cursor = 0;
  // Set by keys that were refused or ignored, so that the next pass keeps its mask and goes
  // straight to the keyboard.
  bool skipMaskStep = false;
};

// Positions for a field cell; a cell beyond column 80 lies off the screen and is not drawn.
bool LocateCell(Console& console, int row, int column) {
  // A field at column 75 with the cursor at 6 would need column 81; the text still changes, only
  // the drawing is left out.
  if (column > kScreenColumns) return false;
  Locate(console, row, column);
  return true;
}

void RedrawEntry(Console& console, Entry& entry) {
  // Key handlers move the cursor without checking limits and rely on this: Ctrl-Left from position
  // 1 gives -1, which becomes 0 here.
  entry.cursor = std::clamp(entry.cursor, 0, static_cast<int>(entry.text.size()));
  Locate(console, entry.control.row, entry.control.column);
  // Unused cells show dashes, so "AB" in a field of length 5 appears as "AB---".
  int dashes = std::max(0, entry.control.length - static_cast<int>(entry.text.size()));
  PrintTextAsGlyphs(console, entry.text + std::string(dashes, '-'));
  LocateCell(console, entry.control.row, entry.control.column + entry.cursor);
}

void DrawCursorCell(Console& console, const Entry& entry, char shown) {
  if (LocateCell(console, entry.control.row, entry.control.column + entry.cursor)) {
    PrintTextAsGlyphs(console, std::string_view(&shown, 1));
  }
}

// One key-less pass's blink on the counter alone: the character the cursor cell shows next.
char NextBlinkShown(int& blinkCounter, int cursorGlyph, const Entry& entry) {
  ++blinkCounter;
  if (blinkCounter >= 4 && blinkCounter <= 6) return static_cast<char>(cursorGlyph);
  if (blinkCounter > 9) blinkCounter = 0;
  if (entry.text.empty() || HasLetter(entry.control, 'I')) return '-';
  if (entry.cursor < static_cast<int>(entry.text.size())) return entry.text[entry.cursor];
  return static_cast<char>(255);
}

// One key-less pass's blink: only the console and the blink counter change.
void BlinkStep(Console& console, int& blinkCounter, int cursorGlyph, const Entry& entry) {
  DrawCursorCell(console, entry, NextBlinkShown(blinkCounter, cursorGlyph, entry));
}

// How many blink steps from now leave the screen as it is and ring nothing, counted on a copy
// of the blink counter against the cells they would draw; past a whole cycle of them, nothing
// would ever change.
int SilentBlinkSteps(const Console& console, const FieldState& field, const Entry& entry) {
  constexpr int kEnough = 100;
  int blinkCounter = field.blinkCounter;
  int column = entry.control.column + entry.cursor;
  int steps = 0;
  while (steps < kEnough) {
    char shown = NextBlinkShown(blinkCounter, field.cursorGlyph, entry);
    // A cell beyond column 80 is never drawn.
    if (column <= kScreenColumns &&
        !PrintsNothingNew(console, entry.control.row, column, std::string_view(&shown, 1))) {
      break;
    }
    ++steps;
  }
  return steps;
}

// The flags widen what is allowed: one match is enough. A character that fails its mask position
// can still pass through A, N, S or K.
bool IsAccepted(const FieldState& field, const FieldSpec& control, char mask, char c) {
  const FieldTables& tables = field.tables;
  const std::string& set1 = tables.characterSets[1];
  const std::string& set2 = tables.characterSets[2];
  if (control.flags & kFlagF) {
    // A mask character other than '%' or '#' accepts anything, which is how the mask's fixed
    // characters get in.
    if (mask == '%' ? Contains(set1, c) : mask == '#' ? Contains(set2, c) : true) return true;
  }
  if ((control.flags & kFlagA) && Contains(set1, c)) return true;
  if ((control.flags & kFlagN) && Contains(set2, c)) return true;
  if ((control.flags & kFlagS) && Contains(tables.characterSets[control.attribute], c)) return true;
  if ((control.flags & kFlagK) && Contains(tables.choiceLists[control.attribute], c)) return true;
  return false;
}

// Steps 6 to 9 of a pass: the acceptance test, the full-field test, then the character goes in.
void OfferCharacter(Console& console, const FieldState& field, Entry& entry, char mask, char c) {
  // A full field refuses a character only when the cursor is behind the last one; further left,
  // typing overwrites.
  if (!IsAccepted(field, entry.control, mask, c) ||
      (static_cast<int>(entry.text.size()) == entry.control.length && entry.cursor == entry.control.length)) {
    Beep(console);
    return;
  }
  if (LocateCell(console, entry.control.row, entry.control.column + entry.cursor)) {
    PrintTextAsGlyphs(console, std::string_view(&c, 1));
  }
  // With "ABC" and the cursor at 1, typing X gives "AXC"; at 3 it would give "ABCX".
  if (entry.cursor < static_cast<int>(entry.text.size())) {
    entry.text[entry.cursor] = c;
  } else {
    entry.text += c;
  }
  ++entry.cursor;
}

void DeleteAtCursor(Entry& entry) {
  if (entry.cursor < static_cast<int>(entry.text.size())) entry.text.erase(entry.cursor, 1);
}

// An extended key: a cursor or editing key redraws; the others are ignored or refused.
void HandleExtendedKey(Console& console, Entry& entry, int code) {
  // Keys that break out of the switch are redrawn below, which also brings the cursor back into
  // range; the others return with the text and cursor unchanged.
  switch (code) {
    case kHome: entry.cursor = 0; break;
    case kEnd: entry.cursor = static_cast<int>(entry.text.size()); break;
    case kLeft: entry.cursor -= 1; break;
    case kRight: entry.cursor += 1; break;
    case kCtrlLeft: entry.cursor -= 2; break;
    case kCtrlRight: entry.cursor += 2; break;
    case kInsert:
      if (static_cast<int>(entry.text.size()) >= entry.control.length) {
        Beep(console);
        entry.skipMaskStep = true;
        return;
      }
      // The blank goes in at the cursor, which stays on it so that the next character typed
      // replaces it.
      entry.text.insert(entry.text.begin() + entry.cursor, ' ');
      break;
    case kDelete: DeleteAtCursor(entry); break;
    default:
      if (IsShiftF(code)) {
        entry.skipMaskStep = true;
      } else if (!IsCtrlF(code)) {
        Beep(console);
        entry.skipMaskStep = true;
      }
      return;
  }
  RedrawEntry(console, entry);
}

enum class Outcome { kTaken, kRefused };

// The checks at ENTER; fills the numbers of the result when the answer is taken.
Outcome CheckAtEnter(FieldState& field, const Entry& entry) {
  const FieldSpec& control = entry.control;
  const FieldTables& tables = field.tables;
  FieldResult& result = field.result;
  // M demands an answer, and F demands that the whole mask is filled.
  if ((entry.text.empty() && (control.flags & kFlagM)) ||
      ((control.flags & kFlagF) && static_cast<int>(entry.text.size()) != control.length)) {
    return Outcome::kRefused;
  }
  if (entry.text.empty()) return Outcome::kTaken;
  if (control.flags & kFlagK) {
    const std::string& list = tables.choiceLists[control.attribute];
    // The dots on both sides prevent a match on part of a choice. In ".YES.NO." the answer NO is
    // found at index 4, and two dots up to there make it choice 2.
    size_t found = list.find("." + entry.text + ".");
    if (found == std::string::npos) return Outcome::kRefused;
    result.choice = static_cast<int>(std::count(list.begin(), list.begin() + found + 1, '.'));
    return Outcome::kTaken;
  }
  if (!(control.flags & kFlagN)) return Outcome::kTaken;
  bool extended = (control.flags & (kFlagA | kFlagS | kFlagF)) != 0;
  double number = ReadNumber(entry.text, extended);
  result.doubleValue = number;
  result.packedDouble = PackDouble(number);
  const NumberRange& range = tables.ranges[control.attribute];
  // Limits of 0 and 0 mean that no range applies; otherwise both limits are themselves allowed.
  if (!(range.low == 0 && range.high == 0) && (number < range.low || number > range.high)) {
    return Outcome::kRefused;
  }
  // Numbers outside these limits keep the zeros set by StartEntry: 40000 fills value but leaves
  // intValue at 0, and 2000000 fills only the double forms.
  if (number > -1000000 && number < 1000000) {
    result.value = static_cast<float>(number);
    result.packedSingle = PackSingle(result.value);
  }
  // The upper limit also covers rounding: 32766.6 becomes 32767, the largest int16_t.
  if (number > -32765 && number < 32767) {
    result.intValue = static_cast<int16_t>(RoundHalfAway(number));
    result.packedInt = PackInt(result.intValue);
  }
  return Outcome::kTaken;
}

void EndField(Console& console, FieldState& field, const Entry& entry, int slot, int lastKey) {
  Locate(console, entry.control.row, entry.control.column);
  // Blanks replace the dashes that marked the unused cells.
  int blanks = std::max(0, entry.control.length - static_cast<int>(entry.text.size()));
  std::string shown = entry.text + std::string(blanks, ' ');
  PrintTextAsGlyphs(console, shown);
  // A field that ends in column 80 has no cell after it on its row: the code 0 would land on
  // the next row and wipe a character there.
  if (shown.empty() || console.cursorColumn != 1) PrintText(console, std::string_view("\0", 1));
  // The answer becomes the default the next time this slot is used without one, even when the
  // field was left with ESCAPE. Other slot numbers remember nothing.
  if (slot >= 1 && slot <= 79) field.answers[slot] = entry.text;
  FieldResult& result = field.result;
  result.text = entry.text;
  result.isEmpty = entry.text.empty();
  result.lastKey = lastKey;
}

// Draws the empty field and places the default text; the start, and every restart, of a field.
void StartEntry(Console& console, FieldState& field, Entry& entry, std::string_view defaultText) {
  const FieldSpec& control = entry.control;
  SetColor(console, control.foreground, control.background);
  Locate(console, control.row, control.column);
  PrintText(console, std::string(std::max(0, control.length), '-'));
  Locate(console, control.row, control.column);
  FieldResult& result = field.result;
  // Clearing the numbers here also removes those of an answer refused for its range, since
  // CheckAtEnter stores the double before testing it.
  result.value = 0;
  result.intValue = 0;
  result.doubleValue = 0;
  // The packed forms keep their sizes of 2, 4 and 8 bytes even when zero.
  result.packedInt = std::string(2, '\0');
  result.packedSingle = std::string(4, '\0');
  result.packedDouble = std::string(8, '\0');
  entry.text.clear();
  entry.cursor = 0;
  entry.skipMaskStep = false;
  // A default longer than the field is dropped as a whole, not cut to fit.
  if (!defaultText.empty() && static_cast<int>(defaultText.size()) <= control.length) {
    entry.text = std::string(defaultText);
    RedrawEntry(console, entry);
  }
}

void RunInputField(Console& console, FieldState& field, const FieldSpec& control,
                   std::string_view defaultText, int slot) {
  Entry entry{control, "", 0, false};
  StartEntry(console, field, entry, defaultText);
  char mask = ' ';  // kept when a key leads straight back to reading the keyboard
  for (;;) {
    if (!entry.skipMaskStep) mask = ' ';
    // With the mask "##/##", two accepted digits bring the cursor to 2, where the '/' is entered
    // without a key and the cursor moves on to 3. The comparison with length keeps the index
    // inside the mask.
    if (!entry.skipMaskStep && (control.flags & kFlagF) && entry.cursor < control.length) {
      mask = field.tables.masks[control.attribute][entry.cursor];
      if (mask != '#' && mask != '%') {
        OfferCharacter(console, field, entry, mask, mask);
        continue;
      }
    }
    // The skip lasts for a single pass.
    entry.skipMaskStep = false;
    // On the real terminal, one wait spans the blink steps that would change nothing; those
    // that passed before a key are run before it, so the blink counts on as if polled. While
    // nobody looks the glyph stays and the blink rests until a key or the focus comes back.
    bool focusOut = FocusOut(console);
    int passes = 1;
    if (focusOut) {
      DrawCursorCell(console, entry, static_cast<char>(field.cursorGlyph));
      passes = -1;
    } else if (MayWaitLong(console)) {
      // The silent steps plus the one that changes the screen or rings, so the wait ends when
      // there is something to show.
      passes = 1 + SilentBlinkSteps(console, field, entry);
    }
    KeyWait wait = ReadKeyWithin(console, passes);
    for (int i = 0; !focusOut && i < wait.passes; ++i) {
      BlinkStep(console, field.blinkCounter, field.cursorGlyph, entry);
    }
    std::optional<Key> key = wait.key;
    if (!key) continue;
    // A paste never answers a prompt: from its first line end on it is dropped, and the field
    // stays open for the user's own ENTER.
    if (key->pasteRest) continue;
    if (IsControlKey(*key, kEnterCode)) {
      // A refusal discards what was typed and begins again with the default text.
      if (CheckAtEnter(field, entry) == Outcome::kRefused) {
        StartEntry(console, field, entry, defaultText);
        continue;
      }
      EndField(console, field, entry, slot, kEnterCode);
      return;
    }
    if (IsControlKey(*key, kEscapeCode)) {
      // D keeps ESCAPE from leaving the field.
      if (control.flags & kFlagD) continue;
      EndField(console, field, entry, slot, kEscapeCode);
      return;
    }
    if (IsControlKey(*key, kBackspaceCode)) {
      // With "ABC" and the cursor at 2, this removes B and leaves the cursor at 1. At 0 the cursor
      // cannot move, so the character under it goes.
      if (entry.cursor > 0) --entry.cursor;
      DeleteAtCursor(entry);
      RedrawEntry(console, entry);
      continue;
    }
    if (key->extended) {
      HandleExtendedKey(console, entry, key->code);
      continue;
    }
    OfferCharacter(console, field, entry, mask, static_cast<char>(key->code));
  }
}

void ShowMessage(Console& console, FieldState& field, const FieldSpec& control,
                 int previousForeground, int previousBackground) {
  const std::string& message = field.tables.messages[control.attribute];
  Locate(console, control.row, control.column);
  SetColor(console, control.foreground, control.background);
  PrintText(console, message);
  field.fieldForeground = previousForeground;
  field.fieldBackground = previousBackground;
  SetColor(console, previousForeground, previousBackground);
  Locate(console, control.row, control.column);
  Pause(console, std::max(0, control.length) * kPauseMillisecondsPerLength);
  if (control.flags & kFlagP) WaitForWholeKey(console);
  if (control.flags & kFlagE) PrintText(console, std::string(message.size(), ' '));
}

[[noreturn]] void ReportInvalidControlString(Console& console, const FieldState& field,
                                             const FieldSpec& control,
                                             std::string_view controlString) {
  ClearScreen(console);
  // ATTRIBUTE shows the raw text from the seventh character on, while EDIT shows the number read
  // from it. The size test matters because substr throws when its start lies beyond the end.
  std::string attributeText(controlString.size() > 6 ? controlString.substr(6) : "");
  const std::string pieces[] = {"KEYFORM ERROR: ROW=",       NumberText(control.readRow),
                                "COLUMN=",                   NumberText(control.readColumn),
                                "LENGTH=",                   NumberText(control.readLength),
                                "ATTRIBUTE=",                attributeText,
                                "  EDIT=",                   NumberText(control.attribute),
                                "  LINE=",                   NumberText(field.faultLine)};
  std::string report;
  for (const std::string& piece : pieces) {
    PrintText(console, piece);
    report += piece;
  }
  PrintLine(console, "");
  throw ProgramEnd::Failure(report);
}

}  // namespace

bool HasLetter(const FieldSpec& control, char letter) {
  return control.letters.find(letter) != std::string::npos;
}

// "05102003NMU" gives row 5, column 10, length 20 and attribute 3, with flags N and M and base
// colour 1. Nothing is refused here, so IsValidControlString must follow before the numbers are
// used as positions or table indexes.
FieldSpec ParseControlString(std::string_view controlString) {
  FieldSpec control;
  control.row = control.readRow = ReadPair(controlString, 0);
  control.column = control.readColumn = ReadPair(controlString, 2);
  control.length = control.readLength = ReadPair(controlString, 4);
  control.attribute = ReadPair(controlString, 6);
  for (char c : controlString) {
    // A repeated letter counts once, so "gg" adds 2 and not 4.
    if (Contains(kEditLetters, c) && !HasLetter(control, c)) {
      control.letters += c;
      control.flags |= FlagOf(c);
      control.baseColour += ColourOf(c);
    }
  }
  // The letters w, H and B together give 7 + 8 + 16 = 31, the highest foreground allowed.
  control.foreground = control.baseColour + (HasLetter(control, 'H') ? 8 : 0) + (HasLetter(control, 'B') ? 16 : 0);
  control.background = HasLetter(control, 'R') ? 7 : 0;
  return control;
}

bool IsValidControlString(const FieldSpec& control) {
  int exclusive = HasLetter(control, 'H') + HasLetter(control, 'R') + HasLetter(control, 'I');
  bool colourOk = control.baseColour == 0 || control.baseColour == 1 || control.baseColour == 2 ||
                  control.baseColour == 4 || control.baseColour == 7 || control.baseColour == 8;
  // Base colour 8 with both H and B would be foreground 32, which no screen can show.
  return exclusive <= 1 && colourOk && control.foreground < 32 && control.row >= 1 && control.row <= 25 &&
         control.column >= 1 && control.column <= 80 && control.length >= 1 && control.length <= 80 &&
         control.attribute >= 1 && control.attribute <= kTableEntries;
}

const FieldResult& RunField(Console& console, FieldState& field, std::string_view controlString,
                            std::string_view defaultText, int slot) {
  std::string defaultEntry(defaultText);
  // Looked up in the raw string because the default text is chosen before parsing; a message needs
  // no remembered answer.
  bool outputOnly = controlString.find('O') != std::string_view::npos;
  if (defaultEntry.empty() && slot >= 1 && slot <= 79 && !outputOnly) {
    defaultEntry = field.answers[slot];
  }
  FieldSpec control = ParseControlString(controlString);
  // Taken before the next lines overwrite them, so that ShowMessage can restore them.
  int previousForeground = field.fieldForeground;
  int previousBackground = field.fieldBackground;
  field.fieldForeground = control.foreground;
  field.fieldBackground = control.background;
  if (!IsValidControlString(control)) {
    ReportInvalidControlString(console, field, control, controlString);
  }
  // The mask decides the length of an F field, replacing the one read. This has to follow
  // validation, which proves that the attribute is a usable table index.
  if (control.flags & kFlagF) control.length = static_cast<int>(field.tables.masks[control.attribute].size());
  if (control.flags & kFlagO) {
    ShowMessage(console, field, control, previousForeground, previousBackground);
  } else {
    RunInputField(console, field, control, defaultEntry, slot);
  }
  // The reference points to the shared result, which the next input field overwrites, so copy what
  // must be kept. A message leaves the previous field's result in place.
  return field.result;
}

}  // namespace keyform
