#include "convert/skeleton_formats.h"

#include <algorithm>
#include <cctype>

#include "convert/ansi_export.h"
#include "convert/ansi_import.h"
#include "convert/binary_formats.h"
#include "convert/sauce.h"
#include "convert/utf8_text.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

constexpr ExportFormatEntry kExportFormats[] = {
    {"bas", ExportFormat::kBasic, false, false},
    {"utf8", ExportFormat::kUtf8, false, false},
    {"bin", ExportFormat::kBinaryText, true, true},
    {"ans", ExportFormat::kAnsi, true, true},
    {"xb", ExportFormat::kXBin, true, true},
    {"png", ExportFormat::kPng, true, true},
};

constexpr ImportFormatEntry kImportFormats[] = {
    {"ans", ImportFormat::kAnsi, ".ans"},
    {"bin", ImportFormat::kBinaryText, ".bin"},
    {"xb", ImportFormat::kXBin, ".xb"},
    {"utf8", ImportFormat::kUtf8, ".txt"},
};

// SAUCE data types: 1 character (FileType 0 ASCII, 1 ANSi, 2 ANSiMation), 5 binary text, 6 XBin.
std::optional<ImportFormat> FormatOfSauce(const SauceRecord& sauce) {
  if (sauce.dataType == 1 && sauce.fileType <= 2) return ImportFormat::kAnsi;
  if (sauce.dataType == 5) return ImportFormat::kBinaryText;
  if (sauce.dataType == 6) return ImportFormat::kXBin;
  return std::nullopt;
}

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::span<const ExportFormatEntry> ExportFormats() { return kExportFormats; }

const ExportFormatEntry* FindExportFormat(std::string_view name) {
  for (const ExportFormatEntry& entry : kExportFormats) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

Exported ExportSkeleton(ExportFormat format, const SkeletonImage& image,
                        const ExportSettings& settings) {
  switch (format) {
    case ExportFormat::kBasic:
      return {FormatBasicProgram(image.rows, image.colourRecord, settings.start), {}};
    case ExportFormat::kUtf8:
      return {FormatPlainText(image), {}};
    case ExportFormat::kBinaryText:
      return {FormatBinaryText(image, settings.date), {}};
    case ExportFormat::kAnsi: {
      AnsiArt art = FormatAnsiArt(image, settings.date);
      return {std::move(art.bytes), std::move(art.notes)};
    }
    case ExportFormat::kXBin:
      return {FormatXBin(image), {}};
    case ExportFormat::kPng: {
      Exported picture{DrawPng(SkeletonCells(image.rows, image.foreground, image.background,
                                             image.border),
                               *settings.font, settings.picture),
                       {}};
      std::string used;
      for (const std::string& row : image.rows) used += row;
      if (auto note = MissingGlyphsNote(*settings.font, used)) picture.notes.push_back(*note);
      return picture;
    }
  }
  return {};
}

std::span<const ImportFormatEntry> ImportFormats() { return kImportFormats; }

const ImportFormatEntry* FindImportFormat(std::string_view name) {
  for (const ImportFormatEntry& entry : kImportFormats) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::optional<ImportFormat> DetectImportFormat(std::string_view file,
                                               const std::filesystem::path& path) {
  if (IsXBin(file)) return ImportFormat::kXBin;
  if (std::optional<SauceRecord> sauce = SplitSauce(file).sauce) {
    if (std::optional<ImportFormat> format = FormatOfSauce(*sauce)) return format;
  }
  std::string extension = Lowercase(path.extension().string());
  for (const ImportFormatEntry& entry : kImportFormats) {
    if (entry.extension == extension) return entry.format;
  }
  return std::nullopt;
}

std::optional<std::string> ImportSkeleton(ImportFormat format, std::string_view file,
                                          ImportedSkeleton& out) {
  switch (format) {
    case ImportFormat::kAnsi: return ReadAnsiArt(file, out);
    case ImportFormat::kBinaryText: return ReadBinaryText(file, out);
    case ImportFormat::kXBin: return ReadXBin(file, out);
    case ImportFormat::kUtf8: return ReadUtf8Text(file, out);
  }
  return "unknown format";
}

}  // namespace keyform
