/*
 * Connects format names and file evidence with the converters. Name lookups search constant
 * tables, and one switch each for export and import calls the converter of the chosen format and
 * gathers its bytes, notes or cause. Detection stands apart from reading: it proposes a format
 * from the refused names, the contents and the extension, in that order, and reads no rows. The
 * entries handed out point into the tables, so they stay valid while the program runs.
 */
#include "convert/skeleton_formats.h"

#include <algorithm>
#include <cctype>

#include "convert/ansi_export.h"
#include "convert/ansi_import.h"
#include "convert/basic_import.h"
#include "convert/binary_formats.h"
#include "convert/sauce.h"
#include "convert/utf8_text.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

constexpr ExportFormatEntry kExportFormats[] = {
    {"bas", ExportFormat::kBasic, true, false},  // CP437 and a final byte 26
    {"utf8", ExportFormat::kUtf8, false, false},
    {"bin", ExportFormat::kBinaryText, true, true},
    {"ans", ExportFormat::kAnsi, true, true},
    {"xb", ExportFormat::kXBin, true, true},
    {"png", ExportFormat::kPng, true, true},
};

// Each name here also stands in kExportFormats, and the round-trip test pairs the two tables by
// name, so a rename has to be made in both.
constexpr ImportFormatEntry kImportFormats[] = {
    {"ans", ImportFormat::kAnsi},
    {"bin", ImportFormat::kBinaryText},
    {"xb", ImportFormat::kXBin},
    {"utf8", ImportFormat::kUtf8},
    {"bas", ImportFormat::kBasic},
};

struct ExtensionEntry {
  // Compared exactly with an extension already put in lower case, so an entry with a capital or
  // without its dot would never match.
  std::string_view extension;  // lower case, dot included
  ImportFormat format;
};

// The scene's text formats are CP437 text with optional ANSI codes, as ans is.
constexpr ExtensionEntry kExtensions[] = {
    {".ans", ImportFormat::kAnsi},  {".asc", ImportFormat::kAnsi},
    {".nfo", ImportFormat::kAnsi},  {".diz", ImportFormat::kAnsi},
    {".bin", ImportFormat::kBinaryText}, {".xb", ImportFormat::kXBin},
    {".utf8", ImportFormat::kUtf8}, {".txt", ImportFormat::kUtf8},
    {".bas", ImportFormat::kBasic},
};

// Names are in lower case without a dot, as FindUnreadFormat compares them. FormatOfSauce looks up
// pcb and tnd here too: without those rows its answer would be empty and detection would go on to
// the extension.
constexpr UnreadFormatEntry kUnreadFormats[] = {
    {"png", "a PNG picture", true},
    {"adf", "Artworx ADF", false},
    {"idf", "iCE Draw", false},
    {"pcb", "PCBoard", false},
    {"tnd", "TundraDraw", false},
};

// SAUCE data types: 1 character (FileType 0 ASCII, 1 ANSi, 2 ANSiMation, 4 PCBoard,
// 8 TundraDraw), 5 binary text, 6 XBin.
DetectedFormat FormatOfSauce(const SauceRecord& sauce) {
  if (sauce.dataType == 1 && sauce.fileType <= 2) return {ImportFormat::kAnsi};
  if (sauce.dataType == 1 && sauce.fileType == 4) return {std::nullopt, FindUnreadFormat("pcb")};
  if (sauce.dataType == 1 && sauce.fileType == 8) return {std::nullopt, FindUnreadFormat("tnd")};
  if (sauce.dataType == 5) return {ImportFormat::kBinaryText};
  if (sauce.dataType == 6) return {ImportFormat::kXBin};
  // Neither member set, as for data type 2: the caller goes on to the extension.
  return {};
}

std::string Lowercase(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold from 128 up.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Text with escape sequences in it is most likely ANSI art saved as .txt.
std::optional<std::string> EscapesInTextNote(std::string_view file) {
  long long sequences = 0;
  for (size_t at = file.find("\x1b["); at != std::string_view::npos; at = file.find("\x1b[", at + 2)) {
    ++sequences;
  }
  if (sequences == 0) return std::nullopt;
  return std::to_string(sequences) + (sequences == 1 ? " ANSI escape sequence" : " ANSI escape sequences") +
         " read as characters: --format ans reads the file as ANSI art";
}

}  // namespace

std::span<const ExportFormatEntry> ExportFormats() { return kExportFormats; }

// Case matters here, unlike in FindUnreadFormat: "ANS" finds nothing.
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
      // This format takes its colours from the stored record, not from the foreground and
      // background numbers, so the two must agree for a bas export to match the others.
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
      // The font is dereferenced without a check, so the caller must set it for png; the other
      // formats leave it untouched and it may stay null.
      Exported picture{DrawPng(SkeletonCells(image.rows, image.foreground, image.background,
                                             image.border),
                               *settings.font, settings.picture),
                       {}};
      // The rows are joined so that the font is checked once and the picture gets at most one note
      // about missing glyphs.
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

const UnreadFormatEntry* FindUnreadFormat(std::string_view name) {
  std::string lower = Lowercase(std::string(name));
  for (const UnreadFormatEntry& entry : kUnreadFormats) {
    if (entry.name == lower) return &entry;
  }
  return nullptr;
}

DetectedFormat DetectImportFormat(std::string_view file, const std::filesystem::path& path) {
  // The name of a format keyform does not read wins: its SAUCE record may well call it text.
  std::string extension = Lowercase(path.extension().string());
  // The extension includes its dot, so "art." gives "." and a name without a dot gives an empty
  // string; neither has a name to look up.
  if (extension.size() > 1) {
    if (const UnreadFormatEntry* unread = FindUnreadFormat(extension.substr(1))) {
      return {std::nullopt, unread};
    }
  }
  if (IsXBin(file)) return {ImportFormat::kXBin};
  if (std::optional<SauceRecord> sauce = SplitSauce(file).sauce) {
    DetectedFormat told = FormatOfSauce(*sauce);
    if (told.format || told.unread) return told;
  }
  for (const ExtensionEntry& entry : kExtensions) {
    if (entry.extension == extension) return {entry.format};
  }
  return {};
}

std::optional<std::string> ImportSkeleton(ImportFormat format, std::string_view file,
                                          ImportedSkeleton& out, const ImportSettings& settings) {
  std::optional<std::string> cause;
  switch (format) {
    case ImportFormat::kAnsi: cause = ReadAnsiArt(file, out, settings); break;
    case ImportFormat::kBinaryText: cause = ReadBinaryText(file, out, settings); break;
    case ImportFormat::kXBin: cause = ReadXBin(file, out); break;
    case ImportFormat::kUtf8: cause = ReadUtf8Text(file, out); break;
    case ImportFormat::kBasic: cause = ReadBasicProgram(file, out, settings.startLine); break;
  }
  // A failed read returns before the notes below are added, since they describe rows that were
  // read.
  if (cause) return cause;
  if (format == ImportFormat::kUtf8) {
    if (std::optional<std::string> note = EscapesInTextNote(file)) out.notes.push_back(*note);
  }
  // Looks at the finished rows rather than the file, so bytes the converter cut away are not
  // counted.
  if (std::optional<std::string> note = ActingBytesNote(out.rows)) out.notes.push_back(*note);
  return std::nullopt;
}

}  // namespace keyform
