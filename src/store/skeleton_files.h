#pragma once
// SKELETON.MNU (the 20 names) and SKELETON.DAT (500 records of 80 bytes, 25 per skeleton):
// their formats, their creation on first use, and moving names and skeletons to and from them.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_error.h"
#include "store/file_replace.h"
#include "store/store.h"

namespace keyform {

inline constexpr size_t kDataFileSize = kRecords * kRecordLength;  // 40,000 bytes
/// The records and the filler up to the next multiple of 128: all of SKELETON.DAT ever read.
inline constexpr size_t kDataFileReadLimit = (kDataFileSize + 127) / 128 * 128;  // 40,064
inline constexpr int kMaxNamesLineLength = 255;
/// All that 20 names can take of SKELETON.MNU: 20 lines of 255 characters and CR LF.
inline constexpr size_t kNamesFileReadLimit = kSkeletons * (kMaxNamesLineLength + 2);

/// The names file's bytes: each name and CR LF, then the end-of-file byte 26.
std::string FormatNamesFile(const std::array<std::string, kSkeletons>& names);
/// The 20 default names, "MENU ENTRY  1" to "MENU ENTRY  20".
std::array<std::string, kSkeletons> DefaultNames();
/// Reads 20 lines from a names file's bytes (nothing after byte 26 is read); a file with
/// fewer than 20 lines is an error.
std::optional<FileError> ParseNamesFile(std::string_view bytes,
                                        std::array<std::string, kSkeletons>& names);

/// A two-character colour field read as a number: blanks skipped, no digits reads as 0.
int ReadColourField(std::string_view field);
/// Sets the current foreground, background and border from characters 1-6 of the colour record.
void SetColoursFromRecord(Store& store);

/// The 20 names of SKELETON.MNU in `directory`, read and parsed; shows nothing.
std::optional<FileError> ReadNamesFile(const FileDirectory& directory,
                                       std::array<std::string, kSkeletons>& names);

/// Which of the two files the first-use test found missing.
struct MissingSkeletonFiles {
  bool names = false;
  bool data = false;
};
/// Start-up's test of the two files: opens each for reading and closes it again. Only "no such
/// file" counts as missing; any other failure of the test is an error.
std::optional<FileError> FindMissingSkeletonFiles(const FileDirectory& directory,
                                                  MissingSkeletonFiles& missing);
/// A new SKELETON.MNU holding the 20 default names.
std::optional<FileError> CreateNamesFile(const FileDirectory& directory);
/// A new SKELETON.DAT of 40,000 blanks.
std::optional<FileError> CreateDataFile(const FileDirectory& directory);
/// Replaces SKELETON.MNU in `directory` with the 20 names as held.
std::optional<FileError> WriteSkeletonNames(const Store& store,
                                            const FileDirectory& directory);
/// Reads SKELETON.DAT in `directory` (at most its first 40,064 bytes); fewer than 40,000 bytes
/// is an error.
std::optional<FileError> ReadDataFile(const FileDirectory& directory, std::string& bytes);
/// Copies the current skeleton's 25 records (firstRecord to lastRecord) out of the bytes of
/// a SKELETON.DAT of at least 40,000 bytes into the rows and colour record without changing
/// their lengths, and sets the colours from the colour record.
void CopySkeletonRecords(Store& store, std::string_view dataBytes);
/// Makes `number` (1 to 20) the current skeleton's number, with its first and last record.
void SetSkeletonNumber(Store& store, int number);
/// Reads SKELETON.DAT in `directory` and copies the current skeleton's 25 records out of it, as
/// CopySkeletonRecords does; the number and record range are set beforehand.
std::optional<FileError> ReadSkeletonRecords(Store& store, const FileDirectory& directory);
/// The current skeleton's 25 records as a save writes them (2,000 bytes, rows blank-filled to 80).
std::string SkeletonRecordBytes(const Store& store);
/// Writes the current skeleton's 25 records (blank-filled to 80) into SKELETON.DAT in
/// `directory`. The file is replaced as a whole (on failure the old file stays as it was),
/// except where ReplaceFile writes in place or the file is longer than 40,064 bytes: then the
/// 2,000 bytes are written in place with one write. Shows nothing.
std::optional<FileError> WriteSkeletonRecords(const Store& store,
                                              const FileDirectory& directory);

}  // namespace keyform
