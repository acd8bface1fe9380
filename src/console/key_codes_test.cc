#include "console/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_names.h"
#include "console/tty_input.h"

namespace keyform {
namespace {

// Each named key reaches the program the same from a test script and from a terminal: its
// script name (where it has one) parses to it and is what KeyName gives back, any key's name
// parses back to the key, and xterm's bytes for it decode to it.
TEST(KeyCodes, NamesCarryThePcCodes) {
  struct Case {
    const char* script;  ///< nullptr: no name of its own, KeyName writes it as a number
    Key key;
    std::string bytes;
  };
  const Case cases[] = {
      {"<bs>", {false, kBackspaceCode}, "\177"},
      {"<tab>", {false, kTabCode}, "\t"},
      {"<enter>", {false, kEnterCode}, "\r"},
      {"<esc>", {false, kEscapeCode}, "\033"},
      {nullptr, {true, kCtrl2}, std::string(1, '\0')},
      {nullptr, {true, kBackTab}, "\033[Z"},
      {"<f1>", {true, kF1}, "\033OP"},
      {"<f10>", {true, kF10}, "\033[21~"},
      {"<f5>", {true, PlainF(5)}, "\033[15~"},
      {"<s-f1>", {true, ShiftF(1)}, "\033[1;2P"},
      {"<s-f10>", {true, ShiftF(10)}, "\033[21;2~"},
      {"<c-f1>", {true, CtrlF(1)}, "\033[1;5P"},
      {"<c-f10>", {true, CtrlF(10)}, "\033[21;5~"},
      {"<a-f1>", {true, AltF(1)}, "\033[1;3P"},
      {"<a-f10>", {true, AltF(10)}, "\033[21;3~"},
      {"<home>", {true, kHome}, "\033[H"},
      {"<up>", {true, kUp}, "\033[A"},
      {"<pgup>", {true, kPageUp}, "\033[5~"},
      {"<left>", {true, kLeft}, "\033[D"},
      {"<right>", {true, kRight}, "\033[C"},
      {"<end>", {true, kEnd}, "\033[F"},
      {"<down>", {true, kDown}, "\033[B"},
      {"<pgdn>", {true, kPageDown}, "\033[6~"},
      {"<ins>", {true, kInsert}, "\033[2~"},
      {"<del>", {true, kDelete}, "\033[3~"},
      {"<c-left>", {true, kCtrlLeft}, "\033[1;5D"},
      {"<c-right>", {true, kCtrlRight}, "\033[1;5C"},
      {nullptr, {true, kCtrlEnd}, "\033[1;5F"},
      {nullptr, {true, kCtrlPageDown}, "\033[6;5~"},
      {nullptr, {true, kCtrlHome}, "\033[1;5H"},
      {nullptr, {true, kCtrlPageUp}, "\033[5;5~"},
      {"<alt-q>", {true, *AltCode('q')}, "\033q"},
      {"<alt-p>", {true, *AltCode('p')}, "\033p"},
      {"<alt-e>", {true, kAltE}, "\033e"},
      {"<alt-r>", {true, kAltR}, "\033r"},
      {"<alt-i>", {true, kAltI}, "\033i"},
      {"<alt-o>", {true, kAltO}, "\033o"},
      {"<alt-a>", {true, *AltCode('a')}, "\033a"},
      {"<alt-s>", {true, kAltS}, "\033s"},
      {"<alt-d>", {true, kAltD}, "\033d"},
      {"<alt-l>", {true, *AltCode('l')}, "\033l"},
      {"<alt-z>", {true, *AltCode('z')}, "\033z"},
      {"<alt-m>", {true, *AltCode('m')}, "\033m"},
      {nullptr, {true, *AltCode('1')}, "\0331"},
      {nullptr, {true, *AltCode('0')}, "\0330"},
      {nullptr, {true, *AltCode('=')}, "\033="},
  };
  const KeyTable table = MakeKeyTable({});
  for (const Case& c : cases) {
    std::string name = KeyName(c.key);
    if (c.script) {
      EXPECT_EQ(c.script, name);
    }
    std::vector<ScriptStep> steps = ParseKeys(name);
    ASSERT_EQ(1u, steps.size()) << name;
    EXPECT_EQ(c.key, steps[0].key) << name;
    InputDecoder decoder;
    std::vector<Key> keys;
    DecodeInput(decoder, table, c.bytes, keys);
    FinishInput(decoder, table, keys);
    ASSERT_EQ(1u, keys.size()) << name;
    EXPECT_EQ(c.key, keys[0]) << name << " decoded as " << KeyName(keys[0]);
  }
  EXPECT_FALSE(AltCode(';'));
  EXPECT_FALSE(AltCode('Q')) << "the table is read in lower case";
}

// Each range holds exactly its ten keys: the neighbours on both sides fall outside.
TEST(KeyCodes, FunctionKeyRangesEndWhereTheyShould) {
  struct Case {
    const char* name;
    bool (*in)(int);
    int (*code)(int);
  };
  const Case cases[] = {
      {"plain", IsPlainF, PlainF}, {"shifted", IsShiftF, ShiftF},
      {"Ctrl", IsCtrlF, CtrlF},    {"Alt", IsAltF, AltF},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.in(c.code(1) - 1)) << c.name;
    EXPECT_TRUE(c.in(c.code(1))) << c.name;
    EXPECT_TRUE(c.in(c.code(10))) << c.name;
    EXPECT_FALSE(c.in(c.code(10) + 1)) << c.name;
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(n, FunctionKeyNumber(c.code(n))) << c.name << " F" << n;
  }
}

}  // namespace
}  // namespace keyform
