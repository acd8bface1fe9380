// Runs the field routine headless on arbitrary control strings, default texts, answer slots
// and keys: it must never write outside the screen (the screen model asserts), an invalid
// control string must end the run with its report, a valid one only when the keys run out,
// and an input field must end with ENTER or ESC.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/key_codes.h"
#include "console/program_end.h"
#include "field/field.h"
#include "fuzz_check.h"

using namespace keyform;

// Input layout: control-string length, slot, the control string, default-text length, the
// default text, then key pairs (flags, code); flags 0xFF is an idle poll.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Console console;
  FieldState field;
  size_t controlLength = std::min<size_t>(data[0] % 24, size - 2);
  int slot = data[1] % 81;
  size_t position = 2;
  std::string controlString(reinterpret_cast<const char*>(data) + position, controlLength);
  position += controlLength;
  size_t defaultLength = position < size ? data[position++] % 82 : 0;
  defaultLength = std::min(defaultLength, size - position);
  std::string defaultText(reinterpret_cast<const char*>(data) + position, defaultLength);
  position += defaultLength;
  for (; position + 1 < size; position += 2) {
    if (data[position] == 0xFF) {
      console.terminal.headless.script.push_back({ScriptStep::kIdle, {}});
    } else {
      console.terminal.headless.script.push_back(
          {ScriptStep::kKey, Key{(data[position] & 1) != 0, data[position + 1]}});
    }
  }
  FieldSpec control = ParseControlString(controlString);
  bool valid = IsValidControlString(control);
  bool outputOnly = (control.flags & kFlagO) != 0;
  // Output-only calls leave the last result as it was; mark it to see that they do.
  field.result.lastKey = -1;
  try {
    const FieldResult& result = RunField(console, field, controlString, defaultText, slot);
    FUZZ_CHECK(valid);
    if (outputOnly) {
      FUZZ_CHECK(result.lastKey == -1);
    } else {
      FUZZ_CHECK(result.lastKey == kEnterCode || result.lastKey == kEscapeCode);
    }
  } catch (const ProgramEnd& end) {
    if (valid) {
      FUZZ_CHECK(end.inputEnded);
    } else {
      FUZZ_CHECK(!end.inputEnded && end.status != 0 && !end.report.empty());
    }
  }
  return 0;
}
