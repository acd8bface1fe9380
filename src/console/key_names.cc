#include "console/key_names.h"

#include <cassert>
#include <string>

#include "console/cp437.h"

namespace keyform {
namespace {

struct KeyNameEntry {
  const char* name;
  Key key;
};

std::vector<KeyNameEntry> BuildKeyNames() {
  std::vector<KeyNameEntry> names = {
      {"enter", {false, 13}}, {"esc", {false, 27}},   {"bs", {false, 8}},
      {"tab", {false, 9}},    {"lt", {false, '<'}},   {"home", {true, 71}},
      {"up", {true, 72}},     {"pgup", {true, 73}},   {"left", {true, 75}},
      {"right", {true, 77}},  {"end", {true, 79}},    {"down", {true, 80}},
      {"pgdn", {true, 81}},   {"ins", {true, 82}},    {"del", {true, 83}},
      {"c-left", {true, 115}}, {"c-right", {true, 116}}, {"unknown", {true, 0}},
  };
  static const char* const kFunctionNames[] = {"f1", "f2", "f3", "f4", "f5",
                                               "f6", "f7", "f8", "f9", "f10"};
  static const char* const kShifted[] = {"s-f1", "s-f2", "s-f3", "s-f4", "s-f5",
                                         "s-f6", "s-f7", "s-f8", "s-f9", "s-f10"};
  static const char* const kControl[] = {"c-f1", "c-f2", "c-f3", "c-f4", "c-f5",
                                         "c-f6", "c-f7", "c-f8", "c-f9", "c-f10"};
  static const char* const kAlt[] = {"a-f1", "a-f2", "a-f3", "a-f4", "a-f5",
                                     "a-f6", "a-f7", "a-f8", "a-f9", "a-f10"};
  for (int i = 0; i < 10; ++i) {
    names.push_back({kFunctionNames[i], {true, 59 + i}});
    names.push_back({kShifted[i], {true, 84 + i}});
    names.push_back({kControl[i], {true, 94 + i}});
    names.push_back({kAlt[i], {true, 104 + i}});
  }
  // Alt and a letter: the PC scan code of the letter's key, by QWERTY rows.
  static const char* const kAltLetters[] = {
      "alt-q", "alt-w", "alt-e", "alt-r", "alt-t", "alt-y", "alt-u", "alt-i", "alt-o", "alt-p",
      "alt-a", "alt-s", "alt-d", "alt-f", "alt-g", "alt-h", "alt-j", "alt-k", "alt-l",
      "alt-z", "alt-x", "alt-c", "alt-v", "alt-b", "alt-n", "alt-m"};
  static const int kAltCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                  33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (int i = 0; i < 26; ++i) names.push_back({kAltLetters[i], {true, kAltCodes[i]}});
  return names;
}

const std::vector<KeyNameEntry>& KeyNames() {
  static const std::vector<KeyNameEntry> names = BuildKeyNames();
  return names;
}

ScriptStep NamedStep(const std::string& name) {
  if (name == "idle") return {ScriptStep::kIdle, {}};
  if (name == "snap") return {ScriptStep::kSnapshot, {}};
  if (name.rfind("ord:", 0) == 0) return {ScriptStep::kKey, {false, std::stoi(name.substr(4))}};
  if (name.rfind("ext:", 0) == 0) return {ScriptStep::kKey, {true, std::stoi(name.substr(4))}};
  for (const KeyNameEntry& entry : KeyNames()) {
    if (name == entry.name) return {ScriptStep::kKey, entry.key};
  }
  assert(false && "unknown key name in script");
  return {ScriptStep::kIdle, {}};
}

}  // namespace

std::vector<ScriptStep> ParseKeys(std::string_view script) {
  std::vector<ScriptStep> steps;
  size_t pos = 0;
  while (pos < script.size()) {
    if (script[pos] == '<') {
      size_t close = script.find('>', pos);
      assert(close != std::string_view::npos);
      std::string name(script.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      int repeat = 1;
      if (size_t star = name.find('*'); star != std::string::npos) {
        repeat = std::stoi(name.substr(star + 1));
        name.resize(star);
      }
      ScriptStep step = NamedStep(name);
      for (int i = 0; i < repeat; ++i) steps.push_back(step);
      continue;
    }
    std::optional<uint8_t> code = UnicodeToCp437(NextUtf8(script, pos));
    assert(code && "character outside code page 437 in script");
    steps.push_back({ScriptStep::kKey, {false, code.value_or('?')}});
  }
  return steps;
}

std::string KeyName(const Key& key) {
  for (const KeyNameEntry& entry : KeyNames()) {
    if (entry.key == key) return std::string("<") + entry.name + ">";
  }
  if (key.extended) return "<ext:" + std::to_string(key.code) + ">";
  if (key.code < 32 || key.code == 127) return "<ord:" + std::to_string(key.code) + ">";
  std::string text;
  AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(key.code)));
  return text;
}

void QueueKeys(Terminal& terminal, std::string_view script) {
  for (const ScriptStep& step : ParseKeys(script)) terminal.script.push_back(step);
}

}  // namespace keyform
