#include "store/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "store/file_replace.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

constexpr std::string_view kHeader = "keyform recovery file 1";
constexpr size_t kSkeletonBytes = kRecordsPerSkeleton * kRecordLength;
// A kept skeleton and 20 names of the longest a names file holds, with room to spare: anything
// longer is not a file keyform wrote.
constexpr size_t kRecoveryReadLimit = 16384;

uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

FileError Refused(std::string_view what) {
  return FileError{std::string(kRecoveryFileName), std::string(kCannotRead), std::string(what)};
}

// Reads the file's fields in order; any step that fails leaves `ok` false.
struct Reader {
  std::string_view rest;
  bool ok = true;
};

std::string_view TakeLine(Reader& reader) {
  size_t end = reader.rest.find('\n');
  if (!reader.ok || end == std::string_view::npos) {
    reader.ok = false;
    return {};
  }
  std::string_view line = reader.rest.substr(0, end);
  reader.rest.remove_prefix(end + 1);
  return line;
}

std::string_view TakeBytes(Reader& reader, size_t count) {
  if (!reader.ok || reader.rest.size() < count + 1 || reader.rest[count] != '\n') {
    reader.ok = false;
    return {};
  }
  std::string_view bytes = reader.rest.substr(0, count);
  reader.rest.remove_prefix(count + 1);
  return bytes;
}

// "WORD NUMBER..." with the numbers read into `numbers`; false when the line is not of that form.
template <size_t count>
bool ReadFields(std::string_view line, std::string_view word, std::array<long long, count>& numbers) {
  if (!line.starts_with(word) || line.size() <= word.size() || line[word.size()] != ' ') return false;
  line.remove_prefix(word.size());
  for (long long& number : numbers) {
    if (line.empty() || line[0] != ' ') return false;
    line.remove_prefix(1);
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data()) return false;
    line.remove_prefix(static_cast<size_t>(end - line.data()));
  }
  return line.empty();
}

bool SameNames(const std::array<std::optional<std::string>, kSkeletons>& names) {
  for (const auto& name : names) {
    if (name) return false;
  }
  return true;
}

// The part of the contents that says what work is kept, without when or by whom.
std::string KeptWork(const RecoveryContents& contents) {
  RecoveryContents work = contents;
  work.pid = 0;
  work.time = 0;
  return contents.number == 0 && SameNames(contents.names) ? "" : FormatRecoveryFile(work);
}

}  // namespace

std::string FormatRecoveryFile(const RecoveryContents& contents) {
  std::string bytes = std::string(kHeader) + "\n";
  bytes += "pid " + std::to_string(contents.pid) + "\n";
  bytes += "time " + std::to_string(static_cast<long long>(contents.time)) + "\n";
  bytes += "skeleton " + std::to_string(contents.number) + "\n";
  for (int n = 1; n <= kSkeletons; ++n) {
    const std::optional<std::string>& name = contents.names[n - 1];
    if (!name) continue;
    bytes += "name " + std::to_string(n) + " " + std::to_string(name->size()) + "\n" + *name + "\n";
  }
  if (contents.number != 0) bytes += "records " + std::to_string(kSkeletonBytes) + "\n" + contents.records + "\n";
  return bytes + "sum " + Hex(Checksum(bytes)) + "\n";
}

bool IsRecoveryFileStart(std::string_view bytes) {
  // The header's last word is its version.
  return bytes.starts_with(kHeader.substr(0, kHeader.rfind(' ') + 1));
}

std::optional<FileError> ParseRecoveryFile(std::string_view bytes, RecoveryContents& contents) {
  Reader reader{bytes};
  if (TakeLine(reader) != kHeader) return Refused("Not a recovery file of keyform");
  size_t sumAt = bytes.rfind("sum ");
  if (sumAt == std::string_view::npos ||
      bytes.substr(sumAt) != "sum " + Hex(Checksum(bytes.substr(0, sumAt))) + "\n") {
    return Refused("Damaged (its checksum does not match)");
  }
  reader.rest = bytes.substr(kHeader.size() + 1, sumAt - kHeader.size() - 1);
  RecoveryContents read;
  std::array<long long, 1> pid{}, time{}, number{};
  if (!ReadFields(TakeLine(reader), "pid", pid) || !ReadFields(TakeLine(reader), "time", time) ||
      !ReadFields(TakeLine(reader), "skeleton", number) || number[0] < 0 || number[0] > kSkeletons) {
    return Refused("Damaged (its header is incomplete)");
  }
  read.pid = static_cast<long>(pid[0]);
  read.time = static_cast<std::time_t>(time[0]);
  read.number = static_cast<int>(number[0]);
  std::array<long long, 2> name{};
  while (reader.ok && ReadFields(reader.rest.substr(0, reader.rest.find('\n')), "name", name)) {
    TakeLine(reader);
    if (name[0] < 1 || name[0] > kSkeletons || name[1] < 0 || name[1] > kMaxNamesLineLength) {
      return Refused("Damaged (a name out of range)");
    }
    read.names[name[0] - 1] = std::string(TakeBytes(reader, static_cast<size_t>(name[1])));
  }
  if (read.number != 0) {
    std::array<long long, 1> size{};
    if (!ReadFields(TakeLine(reader), "records", size) || size[0] != static_cast<long long>(kSkeletonBytes)) {
      return Refused("Damaged (the skeleton's records are missing)");
    }
    read.records = std::string(TakeBytes(reader, kSkeletonBytes));
  }
  if (!reader.ok || !reader.rest.empty()) return Refused("Damaged (its fields do not add up)");
  contents = read;
  return std::nullopt;
}

FoundRecovery ReadRecoveryFile(const FileDirectory& directory) {
  FoundRecovery found;
  struct stat status {};
  if (::fstatat(AtFd(directory), AtName(directory, kRecoveryFileName).c_str(), &status,
                AT_SYMLINK_NOFOLLOW) != 0) {
    return found;
  }
  found.present = true;
  std::string bytes;
  if (auto error = ReadFileStart(directory, kRecoveryFileName, kRecoveryReadLimit + 1, bytes)) {
    found.error = error;
  } else if (bytes.size() > kRecoveryReadLimit) {
    found.error = Refused("Not a recovery file of keyform (too large)");
  } else {
    found.error = ParseRecoveryFile(bytes, found.contents);
  }
  if (found.error) found.error->fileName = ShownName(directory, kRecoveryFileName);
  return found;
}

std::optional<FileError> RemoveRecoveryFile(const FileDirectory& directory) {
  if (::unlinkat(AtFd(directory), AtName(directory, kRecoveryFileName).c_str(), 0) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return FileErrorFromErrno(ShownName(directory, kRecoveryFileName), "cannot remove", errno);
  }
  // As for a write: after a power cut the file must not come back to offer saved work again.
  if (directory.fd >= 0) {
    ::fsync(directory.fd);
  } else if (int fd = ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return std::nullopt;
}

std::optional<FileError> RestoreRecovery(const RecoveryContents& contents,
                                         const FileDirectory& directory) {
  if (contents.number != 0) {
    Store store;
    SetSkeletonNumber(store, contents.number);
    for (int index = 0; index < kRecordsPerSkeleton; ++index) {
      std::string record = contents.records.substr(static_cast<size_t>(index) * kRecordLength, kRecordLength);
      (index < kSkeletonRows ? store.rows[index] : store.colourRecord) = record;
    }
    if (auto error = WriteSkeletonRecords(store, directory)) return error;
  }
  if (SameNames(contents.names)) return std::nullopt;
  Store store;
  if (auto error = ReadNamesFile(directory, store.names)) return error;
  for (int n = 0; n < kSkeletons; ++n) {
    if (contents.names[n]) store.names[n] = *contents.names[n];
  }
  return WriteSkeletonNames(store, directory);
}

void NoteNamesOnDisk(RecoveryKeeper& keeper, const Store& store) { keeper.diskNames = store.names; }

void NoteSkeletonOnDisk(RecoveryKeeper& keeper, const Store& store) {
  keeper.diskRecords = SkeletonRecordBytes(store);
}

RecoveryContents UnsavedWork(const RecoveryKeeper& keeper, const Store& store) {
  RecoveryContents work;
  if (store.loaded) {
    std::string records = SkeletonRecordBytes(store);
    if (records != keeper.diskRecords) {
      work.number = store.number;
      work.records = std::move(records);
    }
  }
  for (int n = 0; n < kSkeletons; ++n) {
    if (store.names[n] != keeper.diskNames[n]) work.names[n] = store.names[n];
  }
  return work;
}

std::optional<FileError> KeepRecovery(RecoveryKeeper& keeper, const Store& store,
                                      const FileDirectory& directory,
                                      std::chrono::milliseconds now, std::time_t wallTime,
                                      bool promptly) {
  if (!keeper.active) return std::nullopt;
  // Within the interval the work is only looked at when it falls due: a key typed or pasted
  // costs nothing more than noting that.
  if (!promptly && keeper.everWritten && now - keeper.lastWrite < kRecoveryInterval) {
    keeper.due = true;
    keeper.dueAt = keeper.lastWrite + kRecoveryInterval;
    return std::nullopt;
  }
  RecoveryContents work = UnsavedWork(keeper, store);
  std::string kept = KeptWork(work);
  if (kept == keeper.written) {
    keeper.due = false;
    return std::nullopt;
  }
  work.pid = static_cast<long>(::getpid());
  work.time = wallTime;
  std::optional<FileError> error = kept.empty()
                                       ? RemoveRecoveryFile(directory)
                                       : ReplaceFile(directory, kRecoveryFileName,
                                                     FormatRecoveryFile(work));
  keeper.everWritten = true;
  keeper.lastWrite = now;
  keeper.due = false;
  if (error) {
    // Tried again at the next change; told only once until a write succeeds.
    bool first = !keeper.failing;
    keeper.failing = true;
    if (!first) return std::nullopt;
    return error;
  }
  keeper.failing = false;
  keeper.written = kept;
  return std::nullopt;
}

std::string RecoveryTimeText(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace keyform
