#pragma once
// Test helpers: fresh directories, whole files, and whole headless runs of the program.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "console/key_names.h"
#include "shell/run_program.h"

namespace keyform::testing {

/// A fresh empty directory, removed with everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "keyform-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

inline void WriteFile(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

/// A headless program working in `directory`, with `script` (key names as in ParseKeys) queued.
inline std::unique_ptr<Program> MakeProgram(const std::filesystem::path& directory,
                                            std::string_view script) {
  auto program = std::make_unique<Program>();
  program->directory = directory;
  QueueKeys(program->console.terminal, script);
  return program;
}

/// Keys that take a start-up past its two "press a key" waits to the catalogue menu.
inline constexpr std::string_view kPastBanners = "<enter><enter>";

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

}  // namespace keyform::testing
