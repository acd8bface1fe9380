#include "store/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <algorithm>

#include "console/write_all.h"
#include "store/file_replace.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

constexpr std::string_view kHeader = "keyform recovery file 2";
// Version 1 did not say whose work it kept or for which catalogue.
constexpr std::string_view kOlderHeader = "keyform recovery file 1";
// A login name or a directory's path longer than this is not one keyform wrote.
constexpr long long kMaxRecordedText = 4096;
constexpr size_t kSkeletonBytes = kRecordsPerSkeleton * kRecordLength;
// A kept skeleton and 20 names of the longest a names file holds, with room to spare: anything
// longer is not a file keyform wrote.
constexpr size_t kRecoveryReadLimit = 16384;

uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    hash ^= c;
    // The product wraps modulo 2^64, as unsigned arithmetic does; the hash depends on it.
    hash *= 1099511628211ull;
  }
  return hash;
}

// Zero-padded to 16 digits, so 255 gives "00000000000000ff" and the sum line can be compared as
// text.
std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Carries the bare file name; ReadRecoveryFile puts the name shown to the user in its place.
FileError Refused(std::string_view what) {
  return FileError{std::string(kRecoveryFileName), std::string(kCannotRead), std::string(what)};
}

// Reads the file's fields in order; any step that fails leaves `ok` false.
struct Reader {
  std::string_view rest;
  bool ok = true;
};

// After one failure each later take returns nothing, so a caller may take several fields and check
// `ok` once at the end.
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

// The length decides where the field ends, so the bytes may hold newlines themselves; the newline
// after them is required and dropped.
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
template <typename Number, size_t count>
bool ReadFields(std::string_view line, std::string_view word, std::array<Number, count>& numbers) {
  if (!line.starts_with(word) || line.size() <= word.size() || line[word.size()] != ' ') return false;
  line.remove_prefix(word.size());
  for (Number& number : numbers) {
    if (line.empty() || line[0] != ' ') return false;
    line.remove_prefix(1);
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data()) return false;
    line.remove_prefix(static_cast<size_t>(end - line.data()));
  }
  return line.empty();
}

// True when no entry is set. A name changed to an empty string is set and therefore counts as work
// to keep.
bool SameNames(const std::array<std::optional<std::string>, kSkeletons>& names) {
  for (const auto& name : names) {
    if (name) return false;
  }
  return true;
}

// The part of the contents that says what work is kept, without when or by whom.
std::string KeptWork(const RecoveryContents& contents) {
  // With pid and time zeroed, the same work gives the same text whenever it is compared. An empty
  // result means there is nothing to keep.
  RecoveryContents work = contents;
  work.pid = 0;
  work.time = 0;
  return contents.number == 0 && SameNames(contents.names) ? "" : FormatRecoveryFile(work);
}

// A text taken from the file, as a report may show it: no byte of it acts on a terminal.
std::string Printable(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  return shown;
}

// What stands at the recovery file's name instead of a file of keyform's own.
std::string WhatIsThere(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "A symbolic link";
  if (S_ISFIFO(status.st_mode)) return "A FIFO";
  if (S_ISDIR(status.st_mode)) return "A directory";
  if (!S_ISREG(status.st_mode)) return "A device or socket";
  if (status.st_nlink > 1) return "A hard link";
  return "Another file";
}

FileIdentity IdentityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_uid,
          static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec, true};
}

// Which directory `status` is: its device and inode.
FileIdentity DirectoryIdentity(const struct stat& status) {
  return {status.st_dev, status.st_ino, 0, 0, true};
}

// The directory `directory` stands for, open for *at calls; `owned` when it must be closed.
int DirectoryFd(const FileDirectory& directory, bool& owned) {
  owned = directory.fd < 0;
  if (!owned) return directory.fd;
  return ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Something else was put at the name: the report says what, and that it stays (short enough
// for row 24).
FileError Planted(const FileDirectory& directory, std::string_view action,
                  const struct stat& status) {
  return FileError{ShownName(directory, kRecoveryFileName), std::string(action),
                   WhatIsThere(status) + " is there; left alone"};
}

// Where the directory open as `dirFd` is now, as an absolute path where the system tells it.
std::string CataloguePath(const FileDirectory& directory, int dirFd) {
  std::error_code failure;
  std::filesystem::path real =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(dirFd), failure);
  return failure || !real.is_absolute() ? DirectoryName(directory) : real.string();
}

// The login name of `uid` from the system's list of users (the program is linked statically,
// without the name service); its number where the list does not have it.
std::string LoginName(uid_t uid) {
  std::string list;
  if (!ReadFileStart(FileDirectory{}, "/etc/passwd", 1 << 22, list)) {
    std::string_view rest = list;
    while (!rest.empty()) {
      std::string_view line = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(std::min(rest.size(), line.size() + 1));
      // name:password:uid:...
      size_t first = line.find(':');
      size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
      size_t third = second == std::string_view::npos ? second : line.find(':', second + 1);
      if (third == std::string_view::npos) continue;
      std::string_view number = line.substr(second + 1, third - second - 1);
      unsigned long long value = 0;
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (error == std::errc() && end == number.data() + number.size() && value == uid) {
        return std::string(line.substr(0, first));
      }
    }
  }
  return std::to_string(uid);
}

// Writes `bytes` as a new file of the run's own, with SKELETON.DAT's group and mode, and renames
// it to the recovery file's name: over the file this run wrote last, or where nothing is.
std::optional<FileError> WriteRecoveryFile(RecoveryKeeper& keeper, const FileDirectory& directory,
                                           std::string_view bytes) {
  std::string shown = ShownName(directory, kRecoveryFileName);
  std::string name(kRecoveryFileName);
  bool ownedFd = false;
  int dirFd = DirectoryFd(directory, ownedFd);
  if (dirFd < 0) return FileErrorFromErrno(shown, kCannotWrite, errno);
  std::string temporary;
  int fd = -1;
  auto finish = [&](std::optional<FileError> result) {
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) ::unlinkat(dirFd, temporary.c_str(), 0);
    if (ownedFd) ::close(dirFd);
    return result;
  };
  struct stat there {};
  bool exists = ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return finish(FileErrorFromErrno(shown, kCannotWrite, errno));
  if (exists && (!S_ISREG(there.st_mode) || there.st_nlink != 1 || IdentityOf(there) != keeper.file)) {
    return finish(Planted(directory, kCannotWrite, there));
  }
  fd = CreateTemporary(dirFd, name, temporary);
  if (fd < 0) {
    temporary.clear();
    return finish(FileErrorFromErrno(shown, kCannotWrite, errno));
  }
  struct stat made {};
  if (::fstat(fd, &made) != 0) return finish(FileErrorFromErrno(shown, kCannotWrite, errno));
  // Readable by whoever may read the skeletons: in a shared catalogue the next member must be
  // able to open it to be offered the work.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = 0666 & ~mask;
  struct stat catalogue {};
  if (::fstatat(dirFd, std::string(kDataFileName).c_str(), &catalogue, 0) == 0 &&
      S_ISREG(catalogue.st_mode)) {
    mode = catalogue.st_mode & 0666;
    // A group the user is not in cannot be given; the file then keeps the user's own.
    if (catalogue.st_gid != made.st_gid) (void)!::fchown(fd, static_cast<uid_t>(-1), catalogue.st_gid);
  }
  // Known by what it is once written: the rename changes none of it.
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0 || ::fstat(fd, &made) != 0) {
    return finish(FileErrorFromErrno(shown, kCannotWrite, errno));
  }
  int closing = ::close(fd);
  fd = -1;
  if (closing != 0) return finish(FileErrorFromErrno(shown, kCannotWrite, errno));
  // Where nothing should be, nothing planted meanwhile is replaced.
  int renamed = exists ? ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str())
                       : ::renameat2(dirFd, temporary.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && !exists && (errno == EINVAL || errno == ENOSYS)) {
    renamed = ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str());
  }
  if (renamed != 0) {
    int error = errno;
    if (error == EEXIST && ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
      return finish(Planted(directory, kCannotWrite, there));
    }
    return finish(FileErrorFromErrno(shown, kCannotWrite, error));
  }
  temporary.clear();
  keeper.file = IdentityOf(made);
  ::fsync(dirFd);
  return finish(std::nullopt);
}

// The user and catalogue lines that version 2 adds after its header.
bool ReadOwnerAndCatalogue(Reader& reader, RecoveryContents& read) {
  std::array<unsigned long long, 2> user{};
  std::array<unsigned long long, 3> catalogue{};
  if (!ReadFields(TakeLine(reader), "user", user) || user[1] > kMaxRecordedText) return false;
  read.uid = static_cast<uid_t>(user[0]);
  read.user = std::string(TakeBytes(reader, user[1]));
  if (!ReadFields(TakeLine(reader), "catalogue", catalogue) || catalogue[2] > kMaxRecordedText) {
    return false;
  }
  read.catalogue = {static_cast<dev_t>(catalogue[0]), static_cast<ino_t>(catalogue[1]), 0, 0, true};
  read.cataloguePath = std::string(TakeBytes(reader, catalogue[2]));
  return reader.ok;
}

}  // namespace


void StampRecovery(RecoveryContents& contents, const FileDirectory& directory) {
  contents.uid = ::getuid();
  contents.user = LoginName(contents.uid);
  bool ownedFd = false;
  int dirFd = DirectoryFd(directory, ownedFd);
  struct stat here {};
  if (dirFd >= 0 && ::fstat(dirFd, &here) == 0) contents.catalogue = DirectoryIdentity(here);
  contents.cataloguePath = dirFd >= 0 ? CataloguePath(directory, dirFd) : DirectoryName(directory);
  if (ownedFd && dirFd >= 0) ::close(dirFd);
}

std::string FormatRecoveryFile(const RecoveryContents& contents) {
  std::string bytes = std::string(kHeader) + "\n";
  bytes += "user " + std::to_string(contents.uid) + " " + std::to_string(contents.user.size()) +
           "\n" + contents.user + "\n";
  bytes += "catalogue " + std::to_string(contents.catalogue.device) + " " +
           std::to_string(contents.catalogue.inode) + " " +
           std::to_string(contents.cataloguePath.size()) + "\n" + contents.cataloguePath + "\n";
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
  std::string_view header = TakeLine(reader);
  if (!IsRecoveryFileStart(bytes)) return Refused("Not a recovery file of keyform");
  // The first version lacks the user and catalogue lines; its file is still the user's work, so
  // it is read, and whose it is comes from where it stands and who owns it.
  bool older = header == kOlderHeader;
  if (header != kHeader && !older) {
    return Refused(reader.ok ? "Kept by a newer keyform, which this one cannot read" : "Damaged (its header is incomplete)");
  }
  size_t sumAt = bytes.rfind("sum ");
  if (sumAt == std::string_view::npos ||
      bytes.substr(sumAt) != "sum " + Hex(Checksum(bytes.substr(0, sumAt))) + "\n") {
    return Refused("Damaged (its checksum does not match)");
  }
  reader.rest = bytes.substr(header.size() + 1, sumAt - header.size() - 1);
  RecoveryContents read;
  read.older = older;
  if (!older && !ReadOwnerAndCatalogue(reader, read)) return Refused("Damaged (its header is incomplete)");
  std::array<long long, 1> pid{}, time{}, number{};
  if (!reader.ok || !ReadFields(TakeLine(reader), "pid", pid) || !ReadFields(TakeLine(reader), "time", time) ||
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
    std::string text(TakeBytes(reader, static_cast<size_t>(name[1])));
    // Written into SKELETON.MNU, such a byte would end the line or the file.
    if (text.find_first_of("\r\n\x1a") != std::string::npos) {
      return Refused("Damaged (a name holds a line end or an end-of-file byte)");
    }
    read.names[name[0] - 1] = std::move(text);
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
  bool ownedFd = false;
  int dirFd = DirectoryFd(directory, ownedFd);
  struct stat status {};
  if (dirFd < 0 ||
      ::fstatat(dirFd, std::string(kRecoveryFileName).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (ownedFd && dirFd >= 0) ::close(dirFd);
    return found;
  }
  found.present = true;
  std::string shown = ShownName(directory, kRecoveryFileName);
  // Without O_NONBLOCK a FIFO put there would wait for a writer for ever.
  int fd = ::openat(dirFd, std::string(kRecoveryFileName).c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened {};
  struct stat here {};
  std::string bytes;
  if (fd < 0 && errno == ELOOP) {
    found.error = Refused(WhatIsThere(status) + ", not a file of keyform's own");
  } else if (fd < 0 || ::fstat(fd, &opened) != 0) {
    found.error = FileErrorFromErrno(shown, kCannotRead, errno);
  } else if (!S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
    found.error = Refused(WhatIsThere(opened) + ", not a file of keyform's own");
  } else if (auto error = ReadOpenFile(fd, shown, kRecoveryReadLimit + 1, bytes)) {
    found.error = error;
  } else if (bytes.size() > kRecoveryReadLimit) {
    found.error = Refused("Not a recovery file of keyform (too large)");
  } else if (auto damage = ParseRecoveryFile(bytes, found.contents)) {
    found.error = damage;
  } else if (found.contents.older && opened.st_uid != ::getuid()) {
    found.error = Refused("Kept by an older keyform, which did not record whose work it is, and it "
                          "belongs to user " + std::to_string(opened.st_uid));
  } else if (found.contents.older) {
    // Nothing in it says whose it is: it stands in this catalogue's directory, as only a file
    // kept for this catalogue does, and its owner is the user running keyform.
    found.contents.uid = opened.st_uid;
    found.contents.user = LoginName(opened.st_uid);
    found.file = IdentityOf(opened);
  } else if (found.contents.uid != opened.st_uid) {
    found.error = Refused("It says it is the work of " + Printable(found.contents.user) +
                          " but belongs to user " + std::to_string(opened.st_uid));
  } else if (::fstat(dirFd, &here) == 0 &&
             !(found.contents.catalogue == DirectoryIdentity(here) ||
               (found.contents.catalogue.inode == here.st_ino &&
                found.contents.cataloguePath == CataloguePath(directory, dirFd)))) {
    // The path alone is not enough (a copied directory keeps it nowhere); the inode with the
    // path is, where a restart numbered the device anew.
    found.error = Refused("It keeps work for the catalogue in " +
                          Printable(found.contents.cataloguePath) + ", not this one");
  } else {
    found.file = IdentityOf(opened);
  }
  if (fd >= 0) ::close(fd);
  if (ownedFd) ::close(dirFd);
  if (found.error) found.error->fileName = shown;
  return found;
}

std::optional<FileError> RemoveRecoveryFile(const FileDirectory& directory, const FileIdentity& file) {
  std::string shown = ShownName(directory, kRecoveryFileName);
  std::string name(kRecoveryFileName);
  bool ownedFd = false;
  int dirFd = DirectoryFd(directory, ownedFd);
  if (dirFd < 0) return FileErrorFromErrno(shown, "cannot remove", errno);
  auto finish = [&](std::optional<FileError> result) {
    if (ownedFd) ::close(dirFd);
    return result;
  };
  struct stat there {};
  if (::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return finish(std::nullopt);
    return finish(FileErrorFromErrno(shown, "cannot remove", errno));
  }
  if (!S_ISREG(there.st_mode) || IdentityOf(there) != file) {
    return finish(Planted(directory, "cannot remove", there));
  }
  if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
    if (errno == ENOENT) return finish(std::nullopt);
    return finish(FileErrorFromErrno(shown, "cannot remove", errno));
  }
  // As for a write: after a power cut the file must not come back to offer saved work again.
  ::fsync(dirFd);
  return finish(std::nullopt);
}

std::optional<FileError> RestoreRecovery(const RecoveryContents& contents,
                                         const FileDirectory& directory, bool& recordsWritten) {
  recordsWritten = false;
  if (contents.number != 0) {
    Store store;
    SetSkeletonNumber(store, contents.number);
    for (int index = 0; index < kRecordsPerSkeleton; ++index) {
      std::string record = contents.records.substr(static_cast<size_t>(index) * kRecordLength, kRecordLength);
      (index < kSkeletonRows ? store.rows[index] : store.colourRecord) = record;
    }
    if (auto error = WriteSkeletonRecords(store, directory)) return error;
    recordsWritten = true;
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

// Only differences are returned; pid and time are left for KeepRecovery to fill in.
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
  StampRecovery(work, directory);
  std::optional<FileError> error;
  if (!kept.empty()) {
    error = WriteRecoveryFile(keeper, directory, FormatRecoveryFile(work));
  } else if (keeper.file.known) {
    error = RemoveRecoveryFile(directory, keeper.file);
    if (!error) keeper.file = {};
  }
  keeper.everWritten = true;
  keeper.lastWrite = now;
  keeper.due = false;
  if (error) {
    // Tried again, and told again, at the next change: while it fails, a crash loses work.
    keeper.failing = true;
    return error;
  }
  keeper.failing = false;
  keeper.written = kept;
  return std::nullopt;
}

std::string RecoveryTimeText(std::time_t time) {
  // Zeroed so that strftime has defined fields even if the time cannot be converted.
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace keyform
