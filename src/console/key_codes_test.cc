#include "console/key_codes.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

// The PC's own numbers: scripts, the terminal layer and keyecho's output all rely on them.
TEST(KeyCodes, NamesCarryThePcCodes) {
  struct Case {
    const char* name;
    int code, pc;
  };
  const Case cases[] = {
      {"Backspace", kBackspaceCode, 8}, {"Tab", kTabCode, 9},       {"Enter", kEnterCode, 13},
      {"Escape", kEscapeCode, 27},      {"Ctrl-2", kCtrl2, 3},      {"Shift-Tab", kBackTab, 15},
      {"F1", kF1, 59},                  {"F10", kF10, 68},          {"F1 by number", PlainF(1), 59},
      {"Shift-F1", ShiftF(1), 84},      {"Shift-F10", ShiftF(10), 93},
      {"Ctrl-F1", CtrlF(1), 94},        {"Ctrl-F10", CtrlF(10), 103},
      {"Alt-F1", AltF(1), 104},         {"Alt-F10", AltF(10), 113},
      {"Home", kHome, 71},              {"Up", kUp, 72},            {"PgUp", kPageUp, 73},
      {"Left", kLeft, 75},              {"Right", kRight, 77},      {"End", kEnd, 79},
      {"Down", kDown, 80},              {"PgDn", kPageDown, 81},    {"Ins", kInsert, 82},
      {"Del", kDelete, 83},             {"Ctrl-Left", kCtrlLeft, 115},
      {"Ctrl-Right", kCtrlRight, 116},  {"Ctrl-End", kCtrlEnd, 117},
      {"Ctrl-PgDn", kCtrlPageDown, 118}, {"Ctrl-Home", kCtrlHome, 119},
      {"Ctrl-PgUp", kCtrlPageUp, 132},
      {"Alt-Q", *AltCode('q'), 16},     {"Alt-P", *AltCode('p'), 25},
      {"Alt-E", kAltE, 18},             {"Alt-R", kAltR, 19},       {"Alt-I", kAltI, 23},
      {"Alt-O", kAltO, 24},             {"Alt-A", *AltCode('a'), 30},
      {"Alt-S", kAltS, 31},             {"Alt-D", kAltD, 32},       {"Alt-L", *AltCode('l'), 38},
      {"Alt-Z", *AltCode('z'), 44},     {"Alt-M", *AltCode('m'), 50},
      {"Alt-1", *AltCode('1'), 120},    {"Alt-0", *AltCode('0'), 129},
      {"Alt-=", *AltCode('='), 131},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pc, c.code) << c.name;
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
