// Draws keyform's screen as a PNG, for the pictures in docs/: runs the headless program on a
// key script (the syntax of the tests, "<enter>2<enter>1<enter>") and writes the 80 by 25
// screen with its border in the PC's colours and font. The screen is the one at the script's
// last <snap>, or the one it ends on. Blinking cells show in their visible phase; the cursor
// glyph shows where the program last drew it, so a script snaps while it is lit.
//
//   screenpng -o FILE [--cell 8|9] [--scale K] [--font FILE] [--directory DIR] KEYS
//
// Without --directory the program works in a fresh temporary directory, removed afterwards.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_names.h"
#include "convert/bitmap_font.h"
#include "convert/png_picture.h"
#include "shell/run_program.h"
#include "store/file_replace.h"

namespace keyform {
namespace {

constexpr const char* kUsage =
    "usage: screenpng -o FILE [--cell 8|9] [--scale K] [--font FILE] [--directory DIR] KEYS\n";

struct ToolOptions {
  std::filesystem::path output;
  PictureOptions picture{8, 1, true};  // the screen always with its border
  std::optional<std::filesystem::path> font;
  std::optional<std::filesystem::path> directory;
  std::vector<ScriptStep> keys;
  bool haveKeys = false;
};

bool ParseWhole(std::string_view text, int low, int high, int& value) {
  if (text.size() != 1 || text[0] < '0' + low || text[0] > '0' + high) return false;
  value = text[0] - '0';
  return true;
}

bool ParseOptions(int argc, char** argv, ToolOptions& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-o" && hasValue) {
      options.output = argv[++i];
    } else if (arg == "--cell" && hasValue) {
      if (!ParseWhole(argv[++i], 8, 9, options.picture.cellWidth)) return false;
    } else if (arg == "--scale" && hasValue) {
      if (!ParseWhole(argv[++i], 1, 4, options.picture.scale)) return false;
    } else if (arg == "--font" && hasValue) {
      options.font = argv[++i];
    } else if (arg == "--directory" && hasValue) {
      options.directory = argv[++i];
    } else if (!options.haveKeys && !arg.starts_with("-")) {
      options.keys = ParseKeys(arg);
      options.haveKeys = true;
    } else {
      return false;
    }
  }
  return options.haveKeys && !options.output.empty();
}

// The screen the picture shows: the last one a <snap> recorded, else the final one.
Screen RunKeys(const ToolOptions& options, const std::filesystem::path& directory,
               std::string& report) {
  Program program;
  program.directory.path = directory;
  program.console.terminal.headless.script.assign(options.keys.begin(), options.keys.end());
  ProgramEnd end = RunProgram(program);
  report = end.report;
  const std::vector<Screen>& snapshots = program.console.terminal.headless.snapshots;
  return snapshots.empty() ? program.console.screen : snapshots.back();
}

int Run(int argc, char** argv) {
  ToolOptions options;
  try {
    if (!ParseOptions(argc, argv, options)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  } catch (const std::invalid_argument& refused) {
    std::fprintf(stderr, "screenpng: %s\n", refused.what());
    return 2;
  }
  BitmapFont font;
  if (auto error = LoadFont(options.font, font)) {
    std::fprintf(stderr, "screenpng: %s\n", error->c_str());
    return 1;
  }
  std::filesystem::path directory;
  if (options.directory) {
    directory = *options.directory;
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "screenpng-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("screenpng: temporary directory");
      return 1;
    }
    directory = pattern;
  }
  std::string report;
  Screen screen = RunKeys(options, directory, report);
  if (!options.directory) {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  if (!report.empty()) {
    std::fprintf(stderr, "screenpng: the program ended with: %s\n", report.c_str());
    return 1;
  }
  std::string used;
  for (const Cell& cell : screen.cells) used += static_cast<char>(cell.code);
  if (auto note = MissingGlyphsNote(font, used)) std::fprintf(stderr, "screenpng: %s\n", note->c_str());
  std::string png = DrawPng(ScreenCells(screen), font, options.picture);
  if (auto error = ReplaceFile(FileDirectory{}, options.output, png)) {
    std::fprintf(stderr, "screenpng: %s\n", FileErrorReport(*error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace keyform

int main(int argc, char** argv) { return keyform::Run(argc, argv); }
