/*
 * Moves the catalogue's names and the current skeleton between a Store and the two files on disk.
 * Loading runs from a bounded read through a length check or parse into the Store; saving builds
 * the bytes first and hands them to ReplaceFile, or to WriteInPlace for an overlong data file.
 * SetSkeletonNumber has to come before records are copied or written, because the record range it
 * sets decides which 2,000 bytes are touched. Failures come back as a FileError, and an empty
 * optional means success.
 */
#include "store/skeleton_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>

#include "console/number.h"
#include "store/file_replace.h"

namespace keyform {
namespace {

constexpr char kEndOfFile = 26;

// Opens the file for reading and closes it again. Only "no such file" counts as missing:
// a file that is there but cannot be read must not be overwritten by the set-up.
std::optional<FileError> TestOpen(const FileDirectory& directory, std::string_view name,
                                  bool& missing) {
  OpenedFile opened = OpenRegularFile(directory, name);
  missing = opened.missing;
  if (opened.fd >= 0) ::close(opened.fd);
  // The set-up creates files only here, never where a link leads.
  if (missing) {
    // With the flag cleared as well as the error returned, a caller that looks at the flag alone
    // still creates nothing.
    if (auto dangling = DanglingLinkError(directory, name)) {
      missing = false;
      return dangling;
    }
  }
  return opened.error;
}

}  // namespace

std::optional<FileError> ReadDataFile(const FileDirectory& directory, std::string& bytes) {
  if (auto error = ReadFileStart(directory, kDataFileName, kDataFileReadLimit, bytes)) return error;
  if (bytes.size() < kDataFileSize) {
    return FileError{ShownName(directory, kDataFileName), std::string(kCannotRead),
                     "Input past end (" + std::to_string(bytes.size()) + " bytes, " +
                         std::to_string(kDataFileSize) + " needed)"};
  }
  return std::nullopt;
}

namespace {

// The skeleton's lines in file order: rows 1 to 24, then the colour record.
std::string& LineOf(Store& store, int index) {
  // Index 24, the 25th line, is the colour record.
  return index < kSkeletonRows ? store.rows[index] : store.colourRecord;
}
const std::string& LineOf(const Store& store, int index) {
  return index < kSkeletonRows ? store.rows[index] : store.colourRecord;
}

}  // namespace

std::string FormatNamesFile(const std::array<std::string, kSkeletons>& names) {
  std::string bytes;
  // Names go out exactly as held: a CR inside one would end its line early when read back and
  // shift the names after it.
  for (const std::string& name : names) bytes += name + "\r\n";
  bytes += kEndOfFile;
  return bytes;
}

std::array<std::string, kSkeletons> DefaultNames() {
  std::array<std::string, kSkeletons> names;
  for (int n = 1; n <= kSkeletons; ++n) {
    names[n - 1] = "MENU ENTRY  " + std::to_string(n);
  }
  return names;
}

std::optional<FileError> ParseNamesFile(std::string_view bytes,
                                        std::array<std::string, kSkeletons>& names) {
  std::string_view text = bytes.substr(0, bytes.find(kEndOfFile));
  // A file edited where lines end in LF alone holds no CR at all; its LFs end the lines.
  char lineEnd = text.find('\r') == std::string_view::npos ? '\n' : '\r';
  size_t position = 0;
  for (std::string& name : names) {
    // An empty line counts as a name, but running out of text does not. "A" and CR LF alone gives
    // the first name, then fails on the second, leaving `names` partly filled.
    if (position >= text.size()) {
      return FileError{std::string(kNamesFileName), std::string(kCannotRead),
                       "Input past end (fewer than 20 names)"};
    }
    size_t end = std::min(text.find(lineEnd, position), text.size());
    // A line longer than a text can hold goes on as the next line.
    end = std::min(end, position + kMaxNamesLineLength);
    name = std::string(text.substr(position, end - position));
    // A line of 300 characters gives one name of 255 and a next one of 45. At exactly 255 the line
    // end stands here and is consumed below, so no empty name follows.
    position = end;
    if (position < text.size() && text[position] == lineEnd) {
      ++position;
      if (lineEnd == '\r' && position < text.size() && text[position] == '\n') ++position;
    }
  }
  return std::nullopt;
}

int ReadColourField(std::string_view field) {
  return static_cast<int>(RoundHalfAway(ReadNumber(field, false)));
}

void SetColoursFromRecord(Store& store) {
  std::string_view record = store.colourRecord;
  store.foreground = ReadColourField(record.substr(0, 2));
  // substr throws when its start lies past the end, so the start is clamped; a colour record cut
  // short gives an empty field instead.
  store.background = ReadColourField(record.substr(std::min<size_t>(2, record.size()), 2));
  store.border = ReadColourField(record.substr(std::min<size_t>(4, record.size()), 2));
}

std::optional<FileError> ReadNamesFile(const FileDirectory& directory,
                                       std::array<std::string, kSkeletons>& names) {
  std::string bytes;
  if (auto error = ReadFileStart(directory, kNamesFileName, kNamesFileReadLimit, bytes)) return error;
  return ParseNamesFile(bytes, names);
}

std::optional<FileError> FindMissingSkeletonFiles(const FileDirectory& directory,
                                                  MissingSkeletonFiles& missing) {
  // The names file is tested first, and an error there leaves `missing.data` as the caller set it.
  if (auto error = TestOpen(directory, kNamesFileName, missing.names)) return error;
  return TestOpen(directory, kDataFileName, missing.data);
}

std::optional<FileError> CreateNamesFile(const FileDirectory& directory) {
  return ReplaceFile(directory, kNamesFileName, FormatNamesFile(DefaultNames()));
}

std::optional<FileError> CreateDataFile(const FileDirectory& directory) {
  return ReplaceFile(directory, kDataFileName, std::string(kDataFileSize, ' '));
}

std::optional<FileError> WriteSkeletonNames(const Store& store,
                                            const FileDirectory& directory) {
  return ReplaceFile(directory, kNamesFileName, FormatNamesFile(store.names));
}

std::optional<FileError> ReadSkeletonRecords(Store& store, const FileDirectory& directory) {
  std::string bytes;
  // A failed read returns before the Store is touched, so the skeleton in memory stays whole.
  if (auto error = ReadDataFile(directory, bytes)) return error;
  CopySkeletonRecords(store, bytes);
  return std::nullopt;
}

void SetSkeletonNumber(Store& store, int number) {
  store.number = number;
  // Records count from 1: skeleton 7 has records 151 (25 * 7 - 24) to 175, which start at byte 150
  // * 80 = 12,000 of the data file.
  store.firstRecord = kRecordsPerSkeleton * number - (kRecordsPerSkeleton - 1);
  store.lastRecord = kRecordsPerSkeleton * number;
}

void CopySkeletonRecords(Store& store, std::string_view dataBytes) {
  assert(store.firstRecord >= 1 && store.lastRecord <= kRecords && dataBytes.size() >= kDataFileSize);
  for (int index = 0; index < kRecordsPerSkeleton; ++index) {
    std::string_view record = dataBytes.substr(
        static_cast<size_t>(store.firstRecord - 1 + index) * kRecordLength, kRecordLength);
    std::string& line = LineOf(store, index);
    // The copy keeps the line's length: a row 24 cut to 79 takes only 79 bytes.
    line.replace(0, std::min(line.size(), record.size()), record.substr(0, line.size()));
  }
  // The colours come last because the loop's final pass is what brings in the new colour record.
  SetColoursFromRecord(store);
}

std::string SkeletonRecordBytes(const Store& store) {
  std::string records;
  for (int index = 0; index < kRecordsPerSkeleton; ++index) {
    // Cutting and then padding makes each record exactly 80 bytes, so a row of 79 cannot shift the
    // records after it.
    std::string record = LineOf(store, index).substr(0, kRecordLength);
    record.resize(kRecordLength, ' ');
    records += record;
  }
  return records;
}

std::optional<FileError> WriteSkeletonRecords(const Store& store, const FileDirectory& directory) {
  assert(store.number >= 1 && store.number <= kSkeletons);
  std::string records = SkeletonRecordBytes(store);
  FilePatch patch{static_cast<off_t>(store.firstRecord - 1) * kRecordLength, records};

  std::string bytes;
  // The file is read afresh at each save, so the other 19 skeletons go into the new copy as they
  // now stand on disk.
  if (auto error = ReadDataFile(directory, bytes)) return error;
  // Whatever follows the first 40,064 bytes would be dropped by a new copy.
  OpenedFile opened = OpenRegularFile(directory, kDataFileName);
  if (opened.error) return opened.error;
  struct stat status {};
  // A file of 40,064 bytes was read in full and can be replaced; from 40,065 on, `bytes` lacks the
  // tail.
  bool longer = opened.fd >= 0 && ::fstat(opened.fd, &status) == 0 &&
                static_cast<size_t>(status.st_size) > kDataFileReadLimit;
  if (opened.fd >= 0) ::close(opened.fd);
  if (longer) return WriteInPlace(directory, kDataFileName, patch);
  // Old and new stretches are both 2,000 bytes, so nothing behind them moves.
  bytes.replace(static_cast<size_t>(patch.offset), records.size(), records);
  return ReplaceFile(directory, kDataFileName, bytes, &patch);
}

}  // namespace keyform
