#pragma once
// The raw screen of ANSI-art tools (BIN) and XBin: cells of a character byte and an attribute.
#include <optional>
#include <string>
#include <string_view>

#include "convert/skeleton_image.h"

namespace keyform {

/// The 1,920 cells as (character, attribute) pairs, byte 26 and a SAUCE record dated `date`
/// (CCYYMMDD) with DataType 5, FileType 40, TInfo1 80, TInfo2 24.
std::string FormatBinaryText(const SkeletonImage& image, std::string_view date);

/// "XBIN", byte 26, width 80, height 24, font height 16, flags 0, then the 1,920 cells.
std::string FormatXBin(const SkeletonImage& image);

/// Reads a BIN file: its SAUCE record, when present, gives the width (else `settings.width`, else
/// 160 columns, as BIN art is drawn) and with the iCE flag makes bit 7 a bright background.
/// Returns the cause when the bytes cannot be read as one (a SAUCE record and no cells).
std::optional<std::string> ReadBinaryText(std::string_view file, ImportedSkeleton& out,
                                          const ImportSettings& settings = {});

/// Reads an XBin file, palette, font and compression included; the palette entries that differ
/// from a PC's and the cells drawn in the file's own font are noted, not kept. Cells below the
/// skeleton's rows are counted, not read.
std::optional<std::string> ReadXBin(std::string_view file, ImportedSkeleton& out);

/// Whether `file` starts with the XBin magic.
bool IsXBin(std::string_view file);

}  // namespace keyform
