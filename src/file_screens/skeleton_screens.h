#pragma once
// The skeleton files as the screens use them: each procedure shows its message on row 24 while
// the store reads or writes the files.
#include <optional>

#include "program.h"
#include "store/file_error.h"

namespace keyform {

/// Start-up's test of the two files: creates whichever does not exist (message 16, and the
/// record counter when SKELETON.DAT is made). Any other failure of the test is an error.
std::optional<FileError> PrepareSkeletonFiles(Program& program);
/// Message 7, then the 20 names from SKELETON.MNU into the catalogue; on failure the
/// catalogue stays as it was.
std::optional<FileError> ReadSkeletonNames(Program& program);
/// Makes skeleton `number` (1 to 20) the current one: message 9, then its 25 records copied
/// into the rows and colour record without changing their lengths, and the colours set.
std::optional<FileError> LoadSkeleton(Program& program, int number);
/// Message 12, then the current skeleton's 25 records written into SKELETON.DAT
/// (WriteSkeletonRecords).
std::optional<FileError> SaveSkeleton(Program& program);

}  // namespace keyform
