#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_names.h"

namespace keyform {
namespace {

// Stand-ins for curses key codes; the decoder only looks them up in the map.
constexpr int kCodeF1 = 501, kCodeUp = 502, kCodeCtrlLeft = 503, kCodeBackspace = 504,
              kCodeUnmapped = 599;

const KeyCodeMap kMap{{
    {kCodeF1, {true, 59}},
    {kCodeUp, {true, 72}},
    {kCodeCtrlLeft, {true, 115}},
    {kCodeBackspace, {false, 8}},
}};

// One step fed to the decoder: a wide character, a curses key code, or "no more input waits".
struct Step {
  enum Kind { kChar, kCode, kFinish } kind;
  int value = 0;
};
Step C(int character) { return {Step::kChar, character}; }
Step K(int code) { return {Step::kCode, code}; }
constexpr Step kEnd{Step::kFinish};
constexpr int kEsc = 27;

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<Key> keys;
};

std::string Names(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += KeyName(key) + " ";
  return text;
}

std::vector<Key> Decode(const std::vector<Step>& steps) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const Step& step : steps) {
    std::optional<Key> key = step.kind == Step::kFinish
                                 ? FinishKeyEvents(decoder)
                                 : DecodeKeyEvent(decoder, kMap, {step.kind == Step::kCode, step.value});
    if (key) keys.push_back(*key);
  }
  return keys;
}

TEST(KeyDecoder, TurnsEventsIntoPcKeys) {
  const Key unknown{true, 0};
  const std::vector<Case> cases = {
      {"ASCII keeps its code", {C('a'), C('Z'), C(' '), C(9)}, {{false, 'a'}, {false, 'Z'}, {false, ' '}, {false, 9}}},
      {"typed control characters stay ordinary", {C(3), C(8), C(26)}, {{false, 3}, {false, 8}, {false, 26}}},
      {"CR, LF and a paste's line ends are ENTER", {C(13), C(10), C('x'), C(10)}, {{false, 13}, {false, 13}, {false, 'x'}, {false, 13}}},
      {"DEL from the Backspace key is 8", {C(127)}, {{false, 8}}},
      {"NUL is the extended key 3, as Ctrl-2 on a PC", {C(0)}, {{true, 3}}},
      {"Unicode becomes CP437", {C(0xE9), C(0x2591), C(0x2554), C(0x263A), C(0xA0)}, {{false, 130}, {false, 176}, {false, 201}, {false, 1}, {false, 255}}},
      {"a character CP437 lacks is unknown", {C(0x20AC), C(0x4E2D), C(0x1F600)}, {unknown, unknown, unknown}},
      {"curses key codes go through the map", {K(kCodeF1), K(kCodeCtrlLeft), K(kCodeBackspace)}, {{true, 59}, {true, 115}, {false, 8}}},
      {"an unmapped curses code is unknown", {K(kCodeUnmapped), C('a')}, {unknown, {false, 'a'}}},
      {"lone ESC", {C(kEsc), kEnd}, {{false, kEsc}}},
      {"nothing pending: finishing gives nothing", {C('a'), kEnd, kEnd}, {{false, 'a'}}},
      {"ESC ESC is two ESC keys", {C(kEsc), C(kEsc), kEnd}, {{false, kEsc}, {false, kEsc}}},
      {"ESC then a key after the input paused", {C(kEsc), kEnd, C('s')}, {{false, kEsc}, {false, 's'}}},
      {"Alt letters used by the editor", {C(kEsc), C('e'), C(kEsc), C('r'), C(kEsc), C('i'), C(kEsc), C('s'), C(kEsc), C('d')},
       {{true, 18}, {true, 19}, {true, 23}, {true, 31}, {true, 32}}},
      {"ends of the three letter rows", {C(kEsc), C('q'), C(kEsc), C('p'), C(kEsc), C('a'), C(kEsc), C('l'), C(kEsc), C('z'), C(kEsc), C('m')},
       {{true, 16}, {true, 25}, {true, 30}, {true, 38}, {true, 44}, {true, 50}}},
      {"Alt with Shift is the same key", {C(kEsc), C('S'), C(kEsc), C('E')}, {{true, 31}, {true, 18}}},
      {"Alt digits, minus and equals", {C(kEsc), C('1'), C(kEsc), C('0'), C(kEsc), C('-'), C(kEsc), C('=')},
       {{true, 120}, {true, 129}, {true, 130}, {true, 131}}},
      {"Alt with a key the PC has no code for", {C(kEsc), C(';'), C('a')}, {unknown, {false, 'a'}}},
      {"ESC before a curses key: Alt-F1, or the key itself", {C(kEsc), K(kCodeF1), C(kEsc), K(kCodeUp)}, {{true, 104}, {true, 72}}},
      {"an unknown CSI sequence is swallowed whole", {C(kEsc), C('['), C('1'), C(';'), C('9'), C('X'), C('a')}, {unknown, {false, 'a'}}},
      {"CSI with intermediates and a tilde", {C(kEsc), C('['), C('2'), C('0'), C('0'), C('~'), C('b')}, {unknown, {false, 'b'}}},
      {"ESC [ alone", {C(kEsc), C('['), kEnd, C('c')}, {unknown, {false, 'c'}}},
      {"a new ESC cuts a sequence short", {C(kEsc), C('['), C('1'), C(kEsc), C('s')}, {unknown, {true, 31}}},
      {"an unknown SS3 sequence", {C(kEsc), C('O'), C('x'), C('y')}, {unknown, {false, 'y'}}},
      {"ESC O alone is Alt with a capital O", {C(kEsc), C('O'), kEnd}, {{true, 24}}},
      {"ESC O then ESC", {C(kEsc), C('O'), C(kEsc), kEnd}, {{true, 24}, {false, kEsc}}},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys = Decode(c.steps);
    EXPECT_EQ(c.keys, keys) << c.what << "\n  want: " << Names(c.keys) << "\n  got:  " << Names(keys);
  }
}

}  // namespace
}  // namespace keyform
