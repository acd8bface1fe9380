/*
 * Each procedure that shows a message runs a field for it first, then hands the disk work to the
 * store and passes a failure back as the FileError it got; an empty optional means success. Names
 * and records stay in program.store between calls, where a later save finds them.
 */
#include "file_screens/skeleton_screens.h"

#include <array>
#include <cassert>
#include <string>

#include "console/console.h"
#include "console/number.h"
#include "field/field.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

// Location numbers for the "LINE=" of the control-string report: the only faults the program
// survives are the first-use test opens.
constexpr int kNamesTestLine = 1;
constexpr int kDataTestLine = 2;

// The count of records SKELETON.DAT is made of, shown as it is made.
void ShowRecordCounter(Console& console) {
  for (int record = 1; record <= kRecords; ++record) {
    Locate(console, 10, 1);
    PrintText(console, NumberText(record));
    ShowProgress(console);
  }
}

}  // namespace

std::optional<FileError> PrepareSkeletonFiles(Program& program) {
  MissingSkeletonFiles missing;
  std::optional<FileError> error = FindMissingSkeletonFiles(program.directory, missing);
  // Both numbers are set before the error is looked at, so a fault line stands even when the
  // search itself failed. With both files missing, 2 overwrites 1.
  if (missing.names) program.field.faultLine = kNamesTestLine;
  if (missing.data) program.field.faultLine = kDataTestLine;
  if (error) return error;
  if (!missing.names && !missing.data) return std::nullopt;

  RunField(program, "24010116Ow");
  if (missing.names) {
    if (auto failed = CreateNamesFile(program.directory)) return failed;
  }
  if (!missing.data) return std::nullopt;
  ShowRecordCounter(program.console);
  return CreateDataFile(program.directory);
}

std::optional<FileError> ReadSkeletonNames(Program& program) {
  RunField(program, "24010107Ow");
  std::array<std::string, kSkeletons> names;
  // The names are read into a local array, so a failure partway cannot leave a half-filled
  // catalogue.
  if (auto error = ReadNamesFile(program.directory, names)) return error;
  program.store.names = names;
  return std::nullopt;
}

std::optional<FileError> LoadSkeleton(Program& program, int number) {
  assert(number >= 1 && number <= kSkeletons);
  // The number goes in first because ReadSkeletonRecords is given only the store and the
  // directory.
  SetSkeletonNumber(program.store, number);
  RunField(program, "24010109Ow");
  if (auto error = ReadSkeletonRecords(program.store, program.directory)) return error;
  program.store.loaded = true;
  return std::nullopt;
}

std::optional<FileError> SaveSkeleton(Program& program) {
  RunField(program, "24010112Ow");
  return WriteSkeletonRecords(program.store, program.directory);
}

}  // namespace keyform
