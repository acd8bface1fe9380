/*
 * Runs the key decoder without a terminal, on wide characters, curses key codes and pauses in the
 * input. A table pairs a list of steps with the keys they must yield; Decode plays the steps
 * through one fresh decoder, and the single test compares the two lists. Because the decoder keeps
 * state between events, several cases end with a plain character, which shows that the sequence
 * before it was consumed whole and nothing more.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/key_names.h"

namespace keyform {
namespace {

// Stand-ins for curses key codes; the decoder only looks them up in the map.
constexpr int kCodeF1 = 501, kCodeUp = 502, kCodeCtrlLeft = 503, kCodeBackspace = 504,
              kCodeUnmapped = 599;

// Leaves out kCodeUnmapped, so looking that code up yields the unknown key. After an ESC, kF1
// turns into AltF(1) because it lies in the plain function key range, while kUp keeps its own
// code.
const KeyCodeMap kMap{{
    {kCodeF1, {true, kF1}},
    {kCodeUp, {true, kUp}},
    {kCodeCtrlLeft, {true, kCtrlLeft}},
    {kCodeBackspace, {false, kBackspaceCode}},
}};

// One step fed to the decoder: a wide character, a curses key code, or "no more input waits".
struct Step {
  // kFinish goes to FinishKeyEvents; the other two kinds go to DecodeKeyEvent and differ there
  // only in isKeyCode.
  enum Kind { kChar, kCode, kFinish } kind;
  int value = 0;
};
// C(501) and K(501) carry the same number but take different paths: C converts it as a Unicode
// character, K looks it up in the map.
Step C(int character) { return {Step::kChar, character}; }
Step K(int code) { return {Step::kCode, code}; }
constexpr Step kFinished{Step::kFinish};

// The two lists need not have the same length, as an event inside a sequence yields no key: ESC
// then s is two steps but one key, kAltS.
struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<Key> keys;
};

// Spells the keys as script text, so that a failed comparison can be read.
std::string Names(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += KeyName(key) + " ";
  return text;
}

// The decoder is local, so no state leaks from one case into the next. A case that ends in a
// pending ESC needs a closing kFinished, or that key is missing from the result.
std::vector<Key> Decode(const std::vector<Step>& steps) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const Step& step : steps) {
    // For ESC [ 1 ESC s, the first three steps return nothing, the second ESC returns the unknown
    // key and opens a new Alt combination, and s completes it as kAltS.
    std::optional<Key> key = step.kind == Step::kFinish
                                 ? FinishKeyEvents(decoder)
                                 : DecodeKeyEvent(decoder, kMap, {step.kind == Step::kCode, step.value});
    if (key) keys.push_back(*key);
  }
  return keys;
}

TEST(KeyDecoder, TurnsEventsIntoPcKeys) {
  const Key unknown{true, kUnknownCode};
  const std::vector<Case> cases = {
      {"ASCII keeps its code", {C('a'), C('Z'), C(' '), C(9)}, {{false, 'a'}, {false, 'Z'}, {false, ' '}, {false, 9}}},
      {"typed control characters stay ordinary", {C(3), C(8), C(26)}, {{false, 3}, {false, 8}, {false, 26}}},
      {"CR, LF and a paste's line ends are ENTER", {C(13), C(10), C('x'), C(10)}, {{false, kEnterCode}, {false, kEnterCode}, {false, 'x'}, {false, kEnterCode}}},
      {"DEL from the Backspace key is 8", {C(127)}, {{false, kBackspaceCode}}},
      {"NUL is the extended key 3, as Ctrl-2 on a PC", {C(0)}, {{true, kCtrl2}}},
      {"Unicode becomes CP437", {C(0xE9), C(0x2591), C(0x2554), C(0x263A), C(0xA0)}, {{false, 130}, {false, 176}, {false, 201}, {false, 1}, {false, 255}}},
      {"a character CP437 lacks is unknown", {C(0x20AC), C(0x4E2D), C(0x1F600)}, {unknown, unknown, unknown}},
      {"curses key codes go through the map", {K(kCodeF1), K(kCodeCtrlLeft), K(kCodeBackspace)}, {{true, kF1}, {true, kCtrlLeft}, {false, kBackspaceCode}}},
      {"an unmapped curses code is unknown", {K(kCodeUnmapped), C('a')}, {unknown, {false, 'a'}}},
      {"lone ESC", {C(kEscapeCode), kFinished}, {{false, kEscapeCode}}},
      {"nothing pending: finishing gives nothing", {C('a'), kFinished, kFinished}, {{false, 'a'}}},
      {"ESC ESC is two ESC keys", {C(kEscapeCode), C(kEscapeCode), kFinished}, {{false, kEscapeCode}, {false, kEscapeCode}}},
      {"ESC then a key after the input paused", {C(kEscapeCode), kFinished, C('s')}, {{false, kEscapeCode}, {false, 's'}}},
      {"Alt letters used by the editor", {C(kEscapeCode), C('e'), C(kEscapeCode), C('r'), C(kEscapeCode), C('i'), C(kEscapeCode), C('s'), C(kEscapeCode), C('d')},
       {{true, kAltE}, {true, kAltR}, {true, kAltI}, {true, kAltS}, {true, kAltD}}},
      {"ends of the three letter rows", {C(kEscapeCode), C('q'), C(kEscapeCode), C('p'), C(kEscapeCode), C('a'), C(kEscapeCode), C('l'), C(kEscapeCode), C('z'), C(kEscapeCode), C('m')},
       {{true, *AltCode('q')}, {true, *AltCode('p')}, {true, *AltCode('a')}, {true, *AltCode('l')}, {true, *AltCode('z')}, {true, *AltCode('m')}}},
      {"Alt with Shift is the same key", {C(kEscapeCode), C('S'), C(kEscapeCode), C('E')}, {{true, kAltS}, {true, kAltE}}},
      {"Alt digits, minus and equals", {C(kEscapeCode), C('1'), C(kEscapeCode), C('0'), C(kEscapeCode), C('-'), C(kEscapeCode), C('=')},
       {{true, *AltCode('1')}, {true, *AltCode('0')}, {true, *AltCode('-')}, {true, *AltCode('=')}}},
      {"Alt with a key the PC has no code for", {C(kEscapeCode), C(';'), C('a')}, {unknown, {false, 'a'}}},
      {"ESC before a curses key: Alt-F1, or the key itself", {C(kEscapeCode), K(kCodeF1), C(kEscapeCode), K(kCodeUp)}, {{true, AltF(1)}, {true, kUp}}},
      {"an unknown CSI sequence is swallowed whole", {C(kEscapeCode), C('['), C('1'), C(';'), C('9'), C('X'), C('a')}, {unknown, {false, 'a'}}},
      {"CSI with intermediates and a tilde", {C(kEscapeCode), C('['), C('2'), C('0'), C('0'), C('~'), C('b')}, {unknown, {false, 'b'}}},
      {"ESC [ alone", {C(kEscapeCode), C('['), kFinished, C('c')}, {unknown, {false, 'c'}}},
      {"a new ESC cuts a sequence short", {C(kEscapeCode), C('['), C('1'), C(kEscapeCode), C('s')}, {unknown, {true, kAltS}}},
      {"an unknown SS3 sequence", {C(kEscapeCode), C('O'), C('x'), C('y')}, {unknown, {false, 'y'}}},
      {"ESC O alone is Alt with a capital O", {C(kEscapeCode), C('O'), kFinished}, {{true, kAltO}}},
      {"ESC O then ESC", {C(kEscapeCode), C('O'), C(kEscapeCode), kFinished}, {{true, kAltO}, {false, kEscapeCode}}},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys = Decode(c.steps);
    // Comparing whole vectors also catches a missing or surplus key, and Key's equality includes
    // glyph and pasteRest, which must stay false here. EXPECT rather than ASSERT lets the
    // remaining cases run.
    EXPECT_EQ(c.keys, keys) << c.what << "\n  want: " << Names(c.keys) << "\n  got:  " << Names(keys);
  }
}

}  // namespace
}  // namespace keyform
