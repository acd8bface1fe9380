/*
 * Translates between key script text and key steps in both directions. One table of names, built
 * on first use, serves both ways: parsing looks a name up to get its key, and naming looks a key
 * up to get its name. Keys without a table entry are written as a number or as their character. A
 * script that cannot be read throws std::invalid_argument.
 */
#include "console/key_names.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "console/key_codes.h"

namespace keyform {
namespace {

struct KeyNameEntry {
  std::string name;
  Key key;
};

std::vector<KeyNameEntry> BuildKeyNames() {
  std::vector<KeyNameEntry> names = {
      {"enter", {false, kEnterCode}},  {"esc", {false, kEscapeCode}},
      {"bs", {false, kBackspaceCode}}, {"tab", {false, kTabCode}},
      {"lt", {false, '<'}},            {"home", {true, kHome}},
      {"up", {true, kUp}},             {"pgup", {true, kPageUp}},
      {"left", {true, kLeft}},         {"right", {true, kRight}},
      {"end", {true, kEnd}},           {"down", {true, kDown}},
      {"pgdn", {true, kPageDown}},     {"ins", {true, kInsert}},
      {"del", {true, kDelete}},        {"c-left", {true, kCtrlLeft}},
      {"c-right", {true, kCtrlRight}}, {"unknown", {true, kUnknownCode}},
  };
  for (int n = 1; n <= 10; ++n) {
    std::string f = "f" + std::to_string(n);
    names.push_back({f, {true, PlainF(n)}});
    names.push_back({"s-" + f, {true, ShiftF(n)}});
    names.push_back({"c-" + f, {true, CtrlF(n)}});
    names.push_back({"a-" + f, {true, AltF(n)}});
  }
  // Alt and a letter: the same table the key decoder reads.
  for (const AltKeyRow& row : kAltKeyRows) {
    for (char key : row.keys) {
      // The digit row is left out, so Alt-1 has no name and is written by its code, <ext:120>. The
      // dereference holds because the letter comes from the table AltCode searches.
      if (key >= 'a' && key <= 'z') names.push_back({std::string("alt-") + key, {true, *AltCode(key)}});
    }
  }
  return names;
}

const std::vector<KeyNameEntry>& KeyNames() {
  static const std::vector<KeyNameEntry> names = BuildKeyNames();
  return names;
}

// Being noreturn lets ScriptNumber and NamedStep end in a refusal without returning a value.
[[noreturn]] void RefuseScript(const std::string& what) {
  throw std::invalid_argument("key script: " + what);
}

// A whole number from `low` to `high`, all of `text`; `name` says where in the script.
int ScriptNumber(std::string_view text, int low, int high, const std::string& name) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so "2x" reads as 2; comparing
  // `end` with the end of the text is what refuses it. Empty text and overflow arrive as `error`.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    RefuseScript("bad number in <" + name + ">");
  }
  return value;
}

ScriptStep NamedStep(const std::string& name) {
  if (name == "idle") return {ScriptStep::kIdle, {}};
  if (name == "snap") return {ScriptStep::kSnapshot, {}};
  if (name.starts_with("ord:")) return {ScriptStep::kKey, {false, ScriptNumber(name.substr(4), 0, 255, name)}};
  if (name.starts_with("ext:")) return {ScriptStep::kKey, {true, ScriptNumber(name.substr(4), 0, 255, name)}};
  for (const KeyNameEntry& entry : KeyNames()) {
    if (name == entry.name) return {ScriptStep::kKey, entry.key};
  }
  RefuseScript("unknown key name <" + name + ">");
}

}  // namespace

std::vector<ScriptStep> ParseKeys(std::string_view script) {
  std::vector<ScriptStep> steps;
  bool pasteRest = false;  // <paste-rest> before a key: it came in a paste after a line end
  bool pasted = false;     // <paste> before a key: it came in a paste, before a line end
  size_t pos = 0;
  while (pos < script.size()) {
    if (script[pos] == '<') {
      size_t close = script.find('>', pos);
      if (close == std::string_view::npos) {
        RefuseScript("unclosed name " + std::string(script.substr(pos, 20)));
      }
      std::string name(script.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      int repeat = 1;
      // The count is split off before the name is looked up, so it works on any named step: <up*3>
      // gives three kUp steps. The name is cut only after the count is read, so a refusal still
      // quotes it whole.
      if (size_t star = name.find('*'); star != std::string::npos) {
        repeat = ScriptNumber(std::string_view(name).substr(star + 1), 1, 100000, name);
        name.resize(star);
      }
      if (name == "paste-rest" || name == "paste") {
        pasteRest = name == "paste-rest";
        pasted = true;
        continue;
      }
      ScriptStep step = NamedStep(name);
      step.key.pasteRest = pasteRest;
      step.key.pasted = pasted;
      // A paste mark covers just the next step, with all its repeats.
      pasteRest = false;
      pasted = false;
      for (int i = 0; i < repeat; ++i) steps.push_back(step);
      continue;
    }
    // NextUtf8 moves `pos` on, so the start is kept to quote the character in a refusal.
    size_t start = pos;
    std::optional<uint8_t> code = UnicodeToCp437(NextUtf8(script, pos));
    if (!code) {
      RefuseScript("character outside code page 437: " + std::string(script.substr(start, pos - start)));
    }
    Key key = TextKey(*code);
    key.pasteRest = pasteRest;
    key.pasted = pasted;
    pasteRest = false;
    pasted = false;
    steps.push_back({ScriptStep::kKey, key});
  }
  return steps;
}

std::string KeyName(const Key& key) {
  // Both marks are cleared in the copy, so the recursion goes one level deep.
  if (key.pasted || key.pasteRest) {
    Key typed = key;
    typed.pasteRest = false;
    typed.pasted = false;
    return (key.pasteRest ? "<paste-rest>" : "<paste>") + KeyName(typed);
  }
  // The table comes first so that '<' becomes <lt>; written bare it would open a name when parsed
  // again.
  for (const KeyNameEntry& entry : KeyNames()) {
    if (entry.key == key) return "<" + entry.name + ">";
  }
  if (key.extended) return "<ext:" + std::to_string(key.code) + ">";
  // A control key goes by number, as in <ord:3>, because its CP437 picture would parse back as the
  // character instead.
  if (!key.glyph && (key.code < 32 || key.code == 127)) return "<ord:" + std::to_string(key.code) + ">";
  std::string text;
  AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(key.code)));
  return text;
}

void QueueKeys(Terminal& terminal, std::string_view script) {
  // The whole script is parsed before the first step is added, so a refused one leaves the queue
  // as it was.
  for (const ScriptStep& step : ParseKeys(script)) terminal.headless.script.push_back(step);
}

}  // namespace keyform
