#pragma once
// Whole headless runs of the program, from start-up to its end, for the tests in tests/.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "file_screens/file_report.h"
#include "shell/run_program.h"
#include "test/test_support.h"

namespace keyform::test {

/// Keys that take a start-up past its two "press a key" waits to the catalogue menu.
inline constexpr std::string_view kPastBanners = "<enter><enter>";

/// `keys` after the keys that take a start-up to the catalogue menu.
inline std::string AfterBanners(std::string_view keys) {
  return std::string(kPastBanners) + std::string(keys);
}

/// Runs the whole program headless on `script` until the script is used up or the program ends.
struct Run {
  std::unique_ptr<Program> program;
  ProgramEnd end;
  const Screen& screen() const { return program->console.screen; }
};

inline Run RunScript(const std::filesystem::path& directory, std::string_view script) {
  Run run;
  run.program = MakeProgram(directory, script);
  run.end = RunProgram(*run.program);
  return run;
}

/// What a screen says on its message row, 24, without the blanks at its end; where that is the
/// warning that no copy is kept against a crash, row 23's report before it and " / ".
inline std::string MessageRows(const Screen& screen) {
  auto trimmed = [&](int row) {
    std::string text = RowText(screen, row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  std::string message = trimmed(24);
  return message == kNoCrashCopyRow ? trimmed(23) + " / " + message : message;
}

}  // namespace keyform::test
