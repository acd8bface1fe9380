#pragma once
// Test helpers: fresh directories, whole files, and a headless program with keys queued.
#include <stdlib.h>
#include <pwd.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_names.h"
#include "program.h"
#include "store/skeleton_files.h"
#include "store/store.h"

namespace keyform::test {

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

/// The inode number of `path`, so that a test can tell a file rewritten from one left alone.
/// The login name of the user running the test, as keyform names it.
inline std::string UserName() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::getuid());
}

inline ino_t Inode(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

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
  program->directory.path = directory;
  QueueKeys(program->console.terminal, script);
  return program;
}

/// What LoadedSkeleton puts in memory: the skeleton's number, the first characters of its
/// colour record (filled with blanks to 80) and its 24 rows.
struct SkeletonSetup {
  int number = 1;
  std::string colours;
  std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
};

/// A headless program in `directory` with `script` queued and a skeleton in memory as
/// LoadSkeleton leaves it: rows, colour record, record range, current colours, loaded.
inline std::unique_ptr<Program> LoadedSkeleton(const std::filesystem::path& directory,
                                               std::string_view script,
                                               const SkeletonSetup& skeleton = {}) {
  auto program = MakeProgram(directory, script);
  Store& store = program->store;
  store.rows = skeleton.rows;
  store.colourRecord = skeleton.colours;
  store.colourRecord.resize(kRecordLength, ' ');
  store.number = skeleton.number;
  store.firstRecord = (skeleton.number - 1) * kRecordsPerSkeleton + 1;
  store.lastRecord = skeleton.number * kRecordsPerSkeleton;
  SetColoursFromRecord(store);
  store.loaded = true;
  return program;
}

/// The 500 records of a SKELETON.DAT: record r reads "record r", filled up to 80 bytes with
/// fillers[r % fillers.size()], so that a record read from the wrong place shows.
inline std::string NumberedRecords(std::string_view fillers) {
  std::string bytes;
  for (int r = 1; r <= 500; ++r) {
    std::string record = "record " + std::to_string(r);
    record.resize(80, fillers[r % fillers.size()]);
    bytes += record;
  }
  return bytes;
}

/// The first six characters of a colour record and the foreground, background and border
/// they stand for: each number has two columns, blanks count as nothing.
struct ColourReading {
  const char* record;
  int foreground, background, border;
};
/// What the store's colour-record reader and the editor's redraw must both read.
inline constexpr ColourReading kColourReadings[] = {
    {" 70000", 7, 0, 0},
    {" 7 0 0", 7, 0, 0},
    {"      ", 0, 0, 0},
    {"14 1 0", 14, 1, 0},
    {"15 715", 15, 7, 15},
    {"1  2 3", 1, 2, 3},
};

/// The rows as the design editor's redraw shows them, control codes acted on: what keyform's
/// SKELETON.BAS paints (but row 24, column 80, which it never writes).
inline std::array<std::string, kSkeletonRows> ShownRows(
    const std::array<std::string, kSkeletonRows>& rows) {
  Console shown;
  DrawSkeletonRows(shown, rows);
  std::array<std::string, kSkeletonRows> texts;
  for (int r = 1; r <= kSkeletonRows; ++r) texts[r - 1] = RowText(shown.screen, r);
  return texts;
}

}  // namespace keyform::test
