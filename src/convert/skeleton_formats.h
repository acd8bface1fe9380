#pragma once
// The formats the command line exports a skeleton to and imports one from: one table each, and
// one switch that calls the converter. A new format is an enum value, a table row and a case.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/bitmap_font.h"
#include "convert/png_picture.h"
#include "convert/skeleton_image.h"

namespace keyform {

enum class ExportFormat { kBasic, kUtf8, kBinaryText, kAnsi, kXBin, kPng };

struct ExportFormatEntry {
  std::string_view name;  ///< as typed after "export N"
  ExportFormat format;
  bool binary;       ///< not text a terminal shows: refused on one
  bool usesColours;  ///< needs colours a PC can show
};

/// Every export format, in the order help and the man page list them.
std::span<const ExportFormatEntry> ExportFormats();
/// The entry named `name`; nothing when there is none.
const ExportFormatEntry* FindExportFormat(std::string_view name);

struct ExportSettings {
  long start = 10000;  ///< the first BASIC line number
  std::string date;    ///< CCYYMMDD, for SAUCE records
  const BitmapFont* font = nullptr;  ///< for png, read by the caller
  PictureOptions picture;            ///< for png
};

struct Exported {
  std::string bytes;
  std::vector<std::string> notes;  ///< what the format could not carry, one line each
};

/// `image` in `format`.
Exported ExportSkeleton(ExportFormat format, const SkeletonImage& image,
                        const ExportSettings& settings);

enum class ImportFormat { kAnsi, kBinaryText, kXBin, kUtf8, kBasic };

struct ImportFormatEntry {
  std::string_view name;  ///< as given to --format, and an extension that implies it
  ImportFormat format;
};

std::span<const ImportFormatEntry> ImportFormats();
const ImportFormatEntry* FindImportFormat(std::string_view name);

/// A format keyform knows by name but does not read, so that a refusal can say so.
struct UnreadFormatEntry {
  std::string_view name;  ///< as --format or the extension would name it
  std::string_view what;  ///< what it is, for the message
  bool written;           ///< keyform exports it
};

/// The entry named `name` (in any case); nothing when there is none.
const UnreadFormatEntry* FindUnreadFormat(std::string_view name);

/// What a file and its name tell of its format: one keyform reads, one it does not, or neither.
struct DetectedFormat {
  std::optional<ImportFormat> format;
  const UnreadFormatEntry* unread = nullptr;
};

/// The format of `file` at `path` when --format does not name one: an extension (in any case) of
/// a format keyform does not read, else XBin magic, else a SAUCE record's DataType and FileType,
/// else the extension.
DetectedFormat DetectImportFormat(std::string_view file, const std::filesystem::path& path);

/// Reads `file` as `format` into `out`, adding a note when the rows hold bytes the redraw acts
/// on, and for utf8 when the text holds ANSI escape sequences; the cause when it cannot be read as
/// that format.
std::optional<std::string> ImportSkeleton(ImportFormat format, std::string_view file,
                                          ImportedSkeleton& out,
                                          const ImportSettings& settings = {});

}  // namespace keyform
