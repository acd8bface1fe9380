#include "console/terminal_key_map.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <string>

#include "console/key_codes.h"

namespace keyform {
namespace {

struct CursesKey {
  int cursesCode;
  Key key;
};
constexpr CursesKey kCursesKeys[] = {
    {KEY_HOME, {true, kHome}},     {KEY_UP, {true, kUp}},       {KEY_PPAGE, {true, kPageUp}},
    {KEY_LEFT, {true, kLeft}},     {KEY_RIGHT, {true, kRight}}, {KEY_END, {true, kEnd}},
    {KEY_DOWN, {true, kDown}},     {KEY_NPAGE, {true, kPageDown}},
    {KEY_IC, {true, kInsert}},     {KEY_DC, {true, kDelete}},   {KEY_BTAB, {true, kBackTab}},
    // The keypad's corners in application mode.
    {KEY_A1, {true, kHome}},       {KEY_A3, {true, kPageUp}},   {KEY_C1, {true, kEnd}},
    {KEY_C3, {true, kPageDown}},
    {KEY_BACKSPACE, {false, kBackspaceCode}}, {KEY_ENTER, {false, kEnterCode}},
};

// Extended capabilities whose key codes ncurses hands out per terminal description.
struct CapabilityKey {
  const char* name;
  Key key;
};
constexpr CapabilityKey kCapabilityKeys[] = {
    {"kLFT5", {true, kCtrlLeft}},     {"kRIT5", {true, kCtrlRight}},
    {"kEND5", {true, kCtrlEnd}},      {"kNXT5", {true, kCtrlPageDown}},
    {"kHOM5", {true, kCtrlHome}},     {"kPRV5", {true, kCtrlPageUp}},
};

// What xterm and tmux send, for keys that a terminal description lacks or spells otherwise.
struct SequenceKey {
  const char* sequence;
  Key key;
};
constexpr SequenceKey kSequenceKeys[] = {
    {"\033[1~", {true, kHome}},          {"\033[H", {true, kHome}},
    {"\033OH", {true, kHome}},           {"\033[4~", {true, kEnd}},
    {"\033[F", {true, kEnd}},            {"\033OF", {true, kEnd}},
    {"\033[A", {true, kUp}},             {"\033OA", {true, kUp}},
    {"\033[B", {true, kDown}},           {"\033OB", {true, kDown}},
    {"\033[C", {true, kRight}},          {"\033OC", {true, kRight}},
    {"\033[D", {true, kLeft}},           {"\033OD", {true, kLeft}},
    {"\033[2~", {true, kInsert}},        {"\033[3~", {true, kDelete}},
    {"\033[5~", {true, kPageUp}},        {"\033[6~", {true, kPageDown}},
    {"\033[1;5D", {true, kCtrlLeft}},    {"\033[1;5C", {true, kCtrlRight}},
    {"\033[1;5F", {true, kCtrlEnd}},     {"\033[6;5~", {true, kCtrlPageDown}},
    {"\033[1;5H", {true, kCtrlHome}},    {"\033[5;5~", {true, kCtrlPageUp}},
    {"\033[Z", {true, kBackTab}},
};

// F1 to F10 as xterm sends them: F1-F4 end in a letter, F5-F10 in a number and "~".
constexpr const char* kFunctionKeyEnds[10] = {"P", "Q", "R", "S", "15", "17", "18", "19", "20", "21"};
// Modifier parameter and the PC code of F1 with that modifier.
struct FunctionModifier {
  int parameter;  ///< 1: none
  int firstCode;
};
constexpr FunctionModifier kFunctionModifiers[] = {
    {1, PlainF(1)}, {2, ShiftF(1)}, {5, CtrlF(1)}, {3, AltF(1)}};

std::string FunctionKeySequence(int n, int parameter) {
  std::string end = kFunctionKeyEnds[n];
  bool letter = n < 4;
  if (parameter == 1) return letter ? "\033O" + end : "\033[" + end + "~";
  std::string modifier = std::to_string(parameter);
  return letter ? "\033[1;" + modifier + end : "\033[" + end + ";" + modifier + "~";
}

bool IsMapped(const KeyCodeMap& map, int cursesCode) {
  return std::any_of(map.entries.begin(), map.entries.end(),
                     [&](const auto& entry) { return entry.first == cursesCode; });
}

void AddKey(KeyCodeMap& map, int cursesCode, Key key) {
  if (!IsMapped(map, cursesCode)) map.entries.emplace_back(cursesCode, key);
}

int FreeKeyCode(const KeyCodeMap& map, int& nextCode) {
  while (keyname(nextCode) || IsMapped(map, nextCode)) ++nextCode;
  return nextCode++;
}

// Binds `sequence` to `key`: through the code curses already gives it, or a new one.
void AddSequence(KeyCodeMap& map, const std::string& sequence, Key key, int& nextCode) {
  int code = key_defined(sequence.c_str());
  if (code < 0) return;  // a prefix of another key's sequence, or the other way round
  if (code == 0) {
    code = FreeKeyCode(map, nextCode);
    if (define_key(sequence.c_str(), code) == ERR) return;
  }
  AddKey(map, code, key);
}

}  // namespace

KeyCodeMap BuildKeyCodeMap() {
  KeyCodeMap map;
  for (const CursesKey& entry : kCursesKeys) AddKey(map, entry.cursesCode, entry.key);
  // curses numbers Shift-F1 as F13, Ctrl-F1 as F25 and Alt-F1 as F49.
  for (int n = 1; n <= 10; ++n) {
    AddKey(map, KEY_F(n), {true, PlainF(n)});
    AddKey(map, KEY_F(12 + n), {true, ShiftF(n)});
    AddKey(map, KEY_F(24 + n), {true, CtrlF(n)});
    AddKey(map, KEY_F(48 + n), {true, AltF(n)});
  }
  for (const CapabilityKey& entry : kCapabilityKeys) {
    const char* sequence = tigetstr(entry.name);
    if (!sequence || sequence == reinterpret_cast<const char*>(-1)) continue;
    if (int code = key_defined(sequence); code > 0) AddKey(map, code, entry.key);
  }
  int nextCode = KEY_MAX + 1000;
  for (const SequenceKey& entry : kSequenceKeys) AddSequence(map, entry.sequence, entry.key, nextCode);
  for (const FunctionModifier& modifier : kFunctionModifiers) {
    for (int n = 0; n < 10; ++n) {
      AddSequence(map, FunctionKeySequence(n, modifier.parameter), {true, modifier.firstCode + n},
                  nextCode);
    }
  }
  return map;
}

}  // namespace keyform
