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
  bool binary;       ///< refused on a terminal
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

enum class ImportFormat { kAnsi, kBinaryText, kXBin, kUtf8 };

struct ImportFormatEntry {
  std::string_view name;       ///< as given to --format
  ImportFormat format;
  std::string_view extension;  ///< the file-name extension that implies it, dot included
};

std::span<const ImportFormatEntry> ImportFormats();
const ImportFormatEntry* FindImportFormat(std::string_view name);

/// The format of `file` at `path` when --format does not name one: XBin magic, else a SAUCE
/// record's DataType, else the extension (in any case). Nothing when none of them tells.
std::optional<ImportFormat> DetectImportFormat(std::string_view file,
                                               const std::filesystem::path& path);

/// Reads `file` as `format` into `out`; the cause when it cannot be read as that format.
std::optional<std::string> ImportSkeleton(ImportFormat format, std::string_view file,
                                          ImportedSkeleton& out);

}  // namespace keyform
