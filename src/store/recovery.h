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

/// What a recovery file holds: the work of one run that was not yet saved.
struct RecoveryContents {
  int number = 0;       ///< the skeleton, 1 to 20; 0 when only names are kept
  std::string records;  ///< its 25 records of 80 bytes, as a save writes them (number != 0)
  std::array<std::optional<std::string>, kSkeletons> names;  ///< only the names that changed
  long pid = 0;         ///< the keyform that wrote it
  std::time_t time = 0; ///< when it was written
};

/// The file's bytes: a header line, the fields, and a checksum over all of them.
std::string FormatRecoveryFile(const RecoveryContents& contents);
/// Whether a file's first bytes are those of a recovery file, of this version or another.
bool IsRecoveryFileStart(std::string_view bytes);
/// Reads `bytes` back; a file keyform did not write, or one that is damaged, is an error naming
/// the recovery file and what is wrong with it.
std::optional<FileError> ParseRecoveryFile(std::string_view bytes, RecoveryContents& contents);

/// A recovery file looked for in a directory.
struct FoundRecovery {
  bool present = false;  ///< something is there under the name
  std::optional<FileError> error;  ///< it cannot be read back (it is then left as it is)
  RecoveryContents contents;
};
FoundRecovery ReadRecoveryFile(const FileDirectory& directory);

/// Removes the recovery file in `directory`; one that is not there is no error.
std::optional<FileError> RemoveRecoveryFile(const FileDirectory& directory);

/// Writes the kept records into SKELETON.DAT and the kept names into SKELETON.MNU (the other
/// names as the file has them), each with the usual safe write.
std::optional<FileError> RestoreRecovery(const RecoveryContents& contents,
                                         const FileDirectory& directory);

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
};

/// After the names were read from or written to SKELETON.MNU: they are what the file holds.
void NoteNamesOnDisk(RecoveryKeeper& keeper, const Store& store);
/// After the current skeleton was loaded or saved: its records are what SKELETON.DAT holds.
void NoteSkeletonOnDisk(RecoveryKeeper& keeper, const Store& store);

/// The work in `store` that the skeleton files do not hold (no pid or time yet).
RecoveryContents UnsavedWork(const RecoveryKeeper& keeper, const Store& store);

/// Brings the recovery file in `directory` up to the work in `store` at time `now` (ClockNow):
/// written when there is unsaved work the file lacks, removed when there is none. Unless
/// `promptly`, a write within kRecoveryInterval of the last one is left due at the end of it.
/// A failure is returned once; until a write succeeds again the next ones are kept quiet.
std::optional<FileError> KeepRecovery(RecoveryKeeper& keeper, const Store& store,
                                      const FileDirectory& directory,
                                      std::chrono::milliseconds now, std::time_t wallTime,
                                      bool promptly);

/// "2026-12-25 12:00:00", local time.
std::string RecoveryTimeText(std::time_t time);

}  // namespace keyform
