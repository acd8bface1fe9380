// Reads arbitrary SKELETON.MNU and SKELETON.DAT contents. In memory: the names reader and the
// copy of one skeleton's records must hold to their formats. On disk, in a directory of this
// process: the first-use test, the names and the skeleton are read and the skeleton written
// back; every failure must come back as an error naming the file, and a load followed by a
// save must leave SKELETON.DAT as it was (but for the blank that a 79-character row 24 leaves).
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "field/field_tables.h"
#include "file_screens/skeleton_screens.h"
#include "fuzz_check.h"
#include "program.h"
#include "store/skeleton_files.h"

using namespace keyform;

namespace {

constexpr char kEndOfFile = 26;

// Input layout: flags, skeleton number, names length (two bytes), the names bytes, and the
// rest as the chosen skeleton's 2,000 bytes of records.
struct Input {
  uint8_t flags = 0;
  int number = 1;
  std::string_view names;
  std::string_view records;
};

bool Split(const uint8_t* data, size_t size, Input& input) {
  if (size < 4) return false;
  input.flags = data[0];
  input.number = data[1] % kSkeletons + 1;
  size_t namesLength = std::min<size_t>(data[2] | (data[3] << 8), size - 4);
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  input.names = rest.substr(0, namesLength);
  input.records = rest.substr(namesLength, kRecordsPerSkeleton * kRecordLength);
  return true;
}

bool Row24Cut(const Input& input) { return (input.flags & 1) != 0; }

// A SKELETON.DAT whose other skeletons hold a byte no test of the chosen one expects there.
std::string DataBytes(const Input& input) {
  std::string bytes(kDataFileSize, '\xB1');
  size_t offset = static_cast<size_t>(input.number - 1) * kRecordsPerSkeleton * kRecordLength;
  bytes.replace(offset, input.records.size(), input.records);
  return bytes;
}

bool Digits(std::string_view field, int& value) {
  value = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

void CheckNames(std::string_view bytes) {
  std::array<std::string, kSkeletons> names;
  std::optional<FileError> error = ParseNamesFile(bytes, names);
  if (error) {
    FUZZ_CHECK(error->fileName == kNamesFileName && !error->cause.empty());
    return;
  }
  std::string_view text = bytes.substr(0, bytes.find(kEndOfFile));
  size_t total = 0;
  for (const std::string& name : names) {
    FUZZ_CHECK(name.size() <= static_cast<size_t>(kMaxNamesLineLength));
    FUZZ_CHECK(name.find('\r') == std::string::npos);
    FUZZ_CHECK(name.find(kEndOfFile) == std::string::npos);
    FUZZ_CHECK(text.find(name) != std::string_view::npos);
    total += name.size();
  }
  FUZZ_CHECK(total <= text.size());
  // What the program writes back reads back as the same names.
  std::array<std::string, kSkeletons> again;
  FUZZ_CHECK(!ParseNamesFile(FormatNamesFile(names), again));
  FUZZ_CHECK(again == names);
}

void CheckRecords(const Input& input) {
  Store store;
  if (Row24Cut(input)) store.rows[kSkeletonRows - 1].resize(kRecordLength - 1);
  store.number = input.number;
  store.firstRecord = kRecordsPerSkeleton * input.number - (kRecordsPerSkeleton - 1);
  store.lastRecord = kRecordsPerSkeleton * input.number;
  std::string bytes = DataBytes(input);
  CopySkeletonRecords(store, bytes);
  for (int index = 0; index < kRecordsPerSkeleton; ++index) {
    const std::string& line = index < kSkeletonRows ? store.rows[index] : store.colourRecord;
    size_t length = (index == kSkeletonRows - 1 && Row24Cut(input)) ? 79 : 80;
    FUZZ_CHECK(line.size() == length);
    size_t offset = static_cast<size_t>(store.firstRecord - 1 + index) * kRecordLength;
    FUZZ_CHECK(line == std::string_view(bytes).substr(offset, length));
  }
  int fields[3] = {store.foreground, store.background, store.border};
  for (int i = 0; i < 3; ++i) {
    // Two characters read as a number: at most 99 either way, and rounding of ".5" and the like.
    FUZZ_CHECK(fields[i] >= -9 && fields[i] <= 99);
    int expected = 0;
    if (Digits(std::string_view(store.colourRecord).substr(2 * i, 2), expected)) {
      FUZZ_CHECK(fields[i] == expected);
    }
  }
}

std::filesystem::path& WorkDirectoryPath() {
  static std::filesystem::path directory;
  return directory;
}

void RemoveWorkDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(WorkDirectoryPath(), ignored);
}

// Made on first use and removed when the fuzzer exits (a crash leaves it for a look).
const std::filesystem::path& WorkDirectory() {
  std::filesystem::path& directory = WorkDirectoryPath();
  if (directory.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "keyform-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    directory = pattern;
    std::atexit(RemoveWorkDirectory);
  }
  return directory;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void Write(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

bool NamesTheFile(const std::optional<FileError>& error, std::string_view fileName) {
  return error && error->fileName.find(fileName) != std::string::npos && !error->cause.empty();
}

void CheckFiles(const Input& input) {
  const std::filesystem::path& directory = WorkDirectory();
  std::filesystem::path names = directory / kNamesFileName;
  std::filesystem::path data = directory / kDataFileName;
  std::error_code ignored;
  std::filesystem::remove(names, ignored);
  std::filesystem::remove(data, ignored);
  bool namesMissing = (input.flags & 2) != 0;
  bool dataMissing = (input.flags & 4) != 0;
  std::string dataBytes = DataBytes(input);
  // Filler after record 500, or a file cut short.
  if (input.flags & 8) dataBytes += std::string(64, '\x1A');
  if (input.flags & 16) dataBytes.resize(dataBytes.size() - 1 - input.records.size() % kRecordLength);
  if (!namesMissing) Write(names, input.names);
  if (!dataMissing) Write(data, dataBytes);

  Program program;
  program.directory.path = directory;
  if (Row24Cut(input)) program.store.rows[kSkeletonRows - 1].resize(kRecordLength - 1);
  FUZZ_CHECK(!PrepareSkeletonFiles(program));
  std::string namesNow = Contents(names);
  std::string dataNow = Contents(data);
  // A missing file is made afresh; a present one is left exactly as it was.
  FUZZ_CHECK(namesNow == (namesMissing ? FormatNamesFile(DefaultNames()) : std::string(input.names)));
  FUZZ_CHECK(dataNow == (dataMissing ? std::string(kDataFileSize, ' ') : dataBytes));

  std::optional<FileError> error = ReadSkeletonNames(program);
  if (error) {
    FUZZ_CHECK(NamesTheFile(error, kNamesFileName));
  } else {
    std::array<std::string, kSkeletons> parsed;
    // Only what 20 names can take of the file is read.
    FUZZ_CHECK(!ParseNamesFile(std::string_view(namesNow).substr(0, kNamesFileReadLimit), parsed) &&
               parsed == program.store.names);
  }

  error = LoadSkeleton(program, input.number);
  if (dataNow.size() < kDataFileSize) {
    FUZZ_CHECK(NamesTheFile(error, kDataFileName) && !program.store.loaded);
    return;
  }
  FUZZ_CHECK(!error && program.store.loaded);
  FUZZ_CHECK(program.store.rows[kSkeletonRows - 1].size() == (Row24Cut(input) ? 79u : 80u));
  FUZZ_CHECK(!WriteSkeletonRecords(program.store, program.directory));
  std::string expected = dataNow;
  if (Row24Cut(input)) expected[static_cast<size_t>(program.store.firstRecord + 22) * kRecordLength + 79] = ' ';
  FUZZ_CHECK(Contents(data) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input;
  if (!Split(data, size, input)) return 0;
  CheckNames(input.names);
  CheckRecords(input);
  if (input.flags & 0x80) CheckFiles(input);
  return 0;
}
