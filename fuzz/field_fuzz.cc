// Runs the field routine headless on arbitrary control strings, default texts and keys: it must
// never write outside the screen (the screen model asserts) and must end only by its own rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/program_end.h"
#include "field/field.h"
#include "shell/program.h"

using namespace keyform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  Program program;
  LoadFieldTables(program.field.tables);
  std::string controlString(reinterpret_cast<const char*>(data), 12);
  size_t position = 12;
  size_t defaultLength = position < size ? data[position++] % 24 : 0;
  std::string defaultText;
  for (; defaultText.size() < defaultLength && position < size; ++position) {
    defaultText += static_cast<char>(data[position]);
  }
  for (; position + 1 < size; position += 2) {
    if (data[position] == 0xFF) {
      program.console.terminal.script.push_back({ScriptStep::kIdle, {}});
    } else {
      program.console.terminal.script.push_back(
          {ScriptStep::kKey, Key{(data[position] & 1) != 0, data[position + 1]}});
    }
  }
  try {
    RunField(program, controlString, defaultText, data[0] % 81);
  } catch (const ProgramEnd&) {
    // An invalid control string or the end of the keys: both end the run cleanly.
  }
  return 0;
}
