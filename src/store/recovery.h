#pragma once
// The recovery file: while the loaded skeleton differs from what SKELETON.DAT holds for it, or
// typed names have not reached SKELETON.MNU, a copy of that work is kept beside the two files,
// so that a run killed before it could save is offered back at the next start.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_error.h"
#include "store/file_replace.h"
#include "store/store.h"

namespace keyform {

inline constexpr std::string_view kRecoveryFileName = "SKELETON.keyform-recover";

/// Writes of the recovery file are at least this far apart.
inline constexpr std::chrono::milliseconds kRecoveryInterval{1000};

/// Which file, or which directory, a name stood for when keyform looked. For a file also its
/// owner and when it was last written, since a file removed and made anew may get its inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  long long modified = 0;  ///< nanoseconds since the epoch
  bool known = false;  ///< false: nothing (of keyform's) is known to be there
  bool operator==(const FileIdentity&) const = default;
};

/// What a recovery file holds: the work of one run that was not yet saved, and whose it is.
struct RecoveryContents {
  int number = 0;       ///< the skeleton, 1 to 20; 0 when only names are kept
  std::string records;  ///< its 25 records of 80 bytes, as a save writes them (number != 0)
  std::array<std::optional<std::string>, kSkeletons> names;  ///< only the names that changed
  long pid = 0;         ///< the keyform that wrote it
  std::time_t time = 0; ///< when it was written
  uid_t uid = 0;        ///< the user who ran it
  std::string user;     ///< that user's login name, as the file says it
  FileIdentity catalogue;      ///< the directory of the skeleton files the work belongs to
  std::string cataloguePath;   ///< where that directory was, as the file says it
  bool older = false;  ///< written by an older keyform, which recorded neither user nor catalogue
};

/// Says in `contents` whose work it is: the user running keyform, and the catalogue of
/// `directory` (its identity and where it is).
void StampRecovery(RecoveryContents& contents, const FileDirectory& directory);

/// The file's bytes: a header line with the format's version, the fields, and a checksum over
/// all of them.
std::string FormatRecoveryFile(const RecoveryContents& contents);
/// Whether a file's first bytes are those of a recovery file, of this version or another: a
/// file that nothing but keyform's own keeping of it may write over.
bool IsRecoveryFileStart(std::string_view bytes);
/// Reads `bytes` back (an older keyform's file too, marked `older`: it does not say whose work
/// it is); a file keyform did not write, one that is damaged, one of a newer version or one
/// whose names would break SKELETON.MNU is an error naming the recovery file and what is wrong.
std::optional<FileError> ParseRecoveryFile(std::string_view bytes, RecoveryContents& contents);

/// A recovery file looked for in a directory.
struct FoundRecovery {
  bool present = false;  ///< something is there under the name
  std::optional<FileError> error;  ///< it cannot be read back (it is then left as it is)
  RecoveryContents contents;
  FileIdentity file;  ///< the file read, when it could be read
};
/// Reads the recovery file of `directory` without following a link to it; a link, a hard link,
/// anything but a regular file, a file its user does not own, one kept for another catalogue
/// and an older keyform's file that the running user does not own are refused, naming what
/// they are (or where the other catalogue is).
FoundRecovery ReadRecoveryFile(const FileDirectory& directory);

/// Removes the recovery file in `directory` when it is the file `file` (what keyform read or
/// wrote there); one that is not there is no error, and anything else put at its name is left
/// as it is and reported.
std::optional<FileError> RemoveRecoveryFile(const FileDirectory& directory, const FileIdentity& file);

/// Writes the kept records into SKELETON.DAT and then the kept names into SKELETON.MNU (the
/// other names as the file has them), each with the usual safe write. `recordsWritten` says
/// whether SKELETON.DAT holds the kept records, also when the names then fail.
std::optional<FileError> RestoreRecovery(const RecoveryContents& contents,
                                         const FileDirectory& directory, bool& recordsWritten);

/// One run's keeping of its recovery file.
struct RecoveryKeeper {
  bool active = false;  ///< the start-up has read the files (and offered an old recovery file)
  std::string diskRecords;  ///< what SKELETON.DAT holds for the loaded skeleton
  std::array<std::string, kSkeletons> diskNames;  ///< what SKELETON.MNU holds
  std::string written;  ///< the work the file on disk holds ("" when there is no file)
  bool everWritten = false;
  std::chrono::milliseconds lastWrite{0};  ///< when the file was last written or removed
  bool due = false;  ///< unwritten work waits for the interval to pass
  std::chrono::milliseconds dueAt{0};
  bool failing = false;  ///< the last write failed (and was reported)
  FileIdentity file;  ///< the recovery file this run wrote last, while it should be there
};

/// After the names were read from or written to SKELETON.MNU: they are what the file holds.
void NoteNamesOnDisk(RecoveryKeeper& keeper, const Store& store);
/// After the current skeleton was loaded or saved: its records are what SKELETON.DAT holds.
void NoteSkeletonOnDisk(RecoveryKeeper& keeper, const Store& store);

/// The work in `store` that the skeleton files do not hold (no pid or time yet).
RecoveryContents UnsavedWork(const RecoveryKeeper& keeper, const Store& store);

/// Brings the recovery file in `directory` up to the work in `store` at time `now` (ClockNow):
/// written when there is unsaved work the file lacks, removed when there is none. It is
/// written as a new file of keyform's own with the mode and group of SKELETON.DAT and renamed
/// into place; whatever else stands at its name (a link, a FIFO, another file) is reported
/// and left alone, never written through or removed. Unless
/// `promptly`, a write within kRecoveryInterval of the last one is left due at the end of it.
/// Every failure is returned, so that the user hears of it at each try while it lasts.
std::optional<FileError> KeepRecovery(RecoveryKeeper& keeper, const Store& store,
                                      const FileDirectory& directory,
                                      std::chrono::milliseconds now, std::time_t wallTime,
                                      bool promptly);

/// "2026-12-25 12:00:00", local time.
std::string RecoveryTimeText(std::time_t time);

}  // namespace keyform
