#pragma once
// Replacing a file as a whole: readers see the old file or the new one, never a half-written one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_error.h"

namespace keyform {

/// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames it over
/// `path`. On failure the old file is untouched and the temporary file is gone.
std::optional<FileError> ReplaceFile(const std::filesystem::path& path, std::string_view contents);

/// Reads the whole file into `contents`.
std::optional<FileError> ReadWholeFile(const std::filesystem::path& path, std::string& contents);

}  // namespace keyform
